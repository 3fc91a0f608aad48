#include "tests/support/core_state.h"

#include <cstring>
#include <type_traits>

#include "display/display_surface.h"
#include "display/environment_map.h"
#include "model/mesh.h"
#include "model/plg_reader.h"
#include "render/draw_order.h"
#include "render/rasteriser.h"
#include "render/view_transform.h"
#include "view/view_state.h"

namespace {

// The records are plain data in static storage, some of them megabytes: they
// are cleared in place rather than assigned from a temporary on the stack.
template <typename Record>
void zero(Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>, "core records are plain data");
    std::memset(&record, 0, sizeof record);
}

}  // namespace

void reset_core_state() {
    zero(g_mesh);
    zero(g_plg_report);
    zero(g_view);
    zero(g_trig_tables);
    zero(g_view_transform);
    zero(g_vertex_projection);
    zero(g_env_coords);
    zero(g_draw_list);
    zero(g_raster_state);
    zero(g_environment_map);
    zero(g_frame_buffer);
    zero(g_display_palette);
    zero(g_palette_rgb32);
    prepare_frame_buffer();
}
