/*
 * Picks the wireframe or solid drawing once the view transform is computed, then presents the
 * result through a drawing target held only for that call.
 */
#include "render/frame_driver.h"

#include "display/display_surface.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "render/wireframe_frame.h"
#include "view/view_state.h"

void render_frame() {
    compute_view_transform();
    if (g_view.wireframe != 0) {
        draw_wireframe_frame();
    } else {
        compute_env_coords();
        draw_solid_frame();
    }
}

void draw_frame(WindowHandle window) {
    // Tested before the target is acquired, so returning here leaves nothing to release.
    if (g_view.object_loaded == 0) return;
    render_frame();
    DrawingTarget* target = platform_acquire_drawing_target(window);
    present_frame(target);
    platform_release_drawing_target(window, target);
}
