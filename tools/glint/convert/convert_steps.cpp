/*
 * Carries one Conversion from the model as read to the printed summary, each step reading what
 * earlier ones left in it. The source figures are counted first, because fitting then works on the
 * same model in place. Fitting fills the objects, limits and report, and the choice of extent
 * needs all three: it tests the fitted objects and, if some are at risk, fits the model again at
 * smaller extents. The summary changes nothing and describes whichever fit was kept.
 */
#include "tools/glint/convert/convert_steps.h"

#include <utility>

#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/printable.h"
#include "tools/glint/convert/convert_facing.h"
#include "tools/glint/convert/convert_place.h"
#include "tools/glint/convert/convert_shells.h"
#include "tools/glint/objects/facing_bound.h"

void count_source_model(Conversion* conversion) {
    const SourceModel& model = conversion->model;
    conversion->mesh_count = model.meshes.size();
    conversion->vertices_in = model.vertex_count;
    conversion->triangles_in = model.triangle_count;
    conversion->skipped = model.skipped_faces;
}

// Only '/' separates folders, and only the last extension goes: "a/ship.tar.gz" gives "ship.tar".
// A path ending in '/' gives an empty name.
std::string file_stem(const char* path) {
    std::string name = path;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // Searched after the folder is cut off, so a dot in a folder name cannot match: "v1.2/ship"
    // gives "ship". A dot in first place is kept, or ".obj" would end up empty.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Outward, centred and scaled, rounded and simplified to the store.
bool fit_to_viewer(const FitChoices& arguments, Conversion* conversion, std::string* error, ProgressLine* progress) {
    // Comes before fitting because shells are found through shared vertex indices, and an edge
    // that has lost one of its two triangles would leave its shell open and so unturned.
    conversion->shells_turned = turn_shells_outward(&conversion->model);
    if (!normalise_model(&conversion->model, arguments.extent)) {
        *error = std::string(arguments.model) + ": the model has no size (all its points coincide)";
        return false;
    }
    // Kept in the conversion, not in a local, since choose_extent repeats the fit under the same
    // limits and the summary prints them.
    conversion->limits.max_vertices = MAX_VERTICES;
    conversion->limits.max_triangles = arguments.max_triangles;
    fit_model(&conversion->model, conversion->limits, &conversion->objects, &conversion->report, progress);
    // An empty object list is how a failed fit shows; the report then tells which of the two
    // reasons to give.
    if (!conversion->objects.empty()) {
        conversion->first_distance = place_for_first_view(&conversion->objects);
        return true;
    }
    *error = std::string(arguments.model) +
             (conversion->report.simplified
                  ? ": nothing is left after simplifying and rounding to whole numbers"
                  : ": every triangle collapsed when rounded to whole numbers (a larger --extent keeps more)");
    return false;
}

// The viewer's 32-bit facing value wraps for triangles too large for
// their distance, and a face goes black at some view. Unless the user
// chose the extent, the model is made as large as it can be without that;
// a chosen one is kept, and the summary's warning names the largest safe
// one.
void choose_extent(const FitChoices& arguments, Conversion* conversion, ProgressLine* progress) {
    conversion->extent = arguments.extent;
    conversion->safe_extent = arguments.extent;
    conversion->facing_risks =
        count_facing_overflow_risks(conversion->objects, conversion->extent, &conversion->safe_extent);
    // With no risk the extent stays as asked, lowered stays false and the first fit stands.
    if (conversion->facing_risks == 0) return;
    progress_update(progress, "choosing an extent the viewer draws correctly", -1);
    std::vector<ConvertedObject> safe_objects;
    FitReport safe_report;
    // Starts one below the current extent, which has just been found at risk. The results go into
    // separate objects and a separate report, so the first fit survives if it is to be kept.
    const int32_t safe =
        largest_facing_safe_extent(conversion->model, conversion->report.simplified, conversion->limits,
                                   conversion->extent - 1, &safe_objects, &safe_report);
    // Say 1000 is at risk and the search returns 640. Without a chosen extent, the objects fitted
    // at 640 replace the first ones; with 1000 chosen, those stay and only safe_extent becomes
    // 640. If the search finds none, the first fit, its risks and the earlier safe_extent all
    // remain, so the summary still warns.
    if (safe > 0 && !arguments.extent_given) {
        // Objects and report move together, because the summary's counts must describe the objects
        // that are written.
        conversion->objects = std::move(safe_objects);
        conversion->report = safe_report;
        conversion->extent = safe;
        conversion->lowered = true;
        // Zero keeps the summary from warning about triangles of the replaced fit.
        conversion->facing_risks = 0;
        // Placed already by the search; this gives their first distance.
        conversion->first_distance = place_for_first_view(&conversion->objects);
    } else if (safe > 0) {
        conversion->safe_extent = safe;
    }
}

void print_summary(const char* command, const char* model, const char* output, const Conversion& c, FILE* summary) {
    std::fprintf(summary, "%s: %zu %s, %lld %s, %lld %s\n", printable(model).c_str(), c.mesh_count,
                 plural(static_cast<int64_t>(c.mesh_count), "mesh", "meshes"), static_cast<long long>(c.vertices_in),
                 plural(c.vertices_in, "vertex", "vertices"), static_cast<long long>(c.triangles_in),
                 plural(c.triangles_in, "triangle", "triangles"));
    if (c.skipped > 0) {
        std::fprintf(summary, "skipped %lld %s (points, lines, or corners without a usable position)\n",
                     static_cast<long long>(c.skipped), plural(c.skipped, "face", "faces"));
    }
    if (c.shells_turned > 0) {
        std::fprintf(summary, "turned %lld closed %s outward (%s wound inside out)\n",
                     static_cast<long long>(c.shells_turned), plural(c.shells_turned, "shell", "shells"),
                     plural(c.shells_turned, "it was", "they were"));
    }
    const FitReport& report = c.report;
    if (report.simplified) {
        std::fprintf(summary, "simplified to fit %lld vertices and %lld %s\n",
                     static_cast<long long>(c.limits.max_vertices), static_cast<long long>(c.limits.max_triangles),
                     plural(c.limits.max_triangles, "triangle", "triangles"));
    }
    if (report.collapsed_triangles > 0) {
        std::fprintf(summary, "dropped %lld %s that collapsed when rounded to whole numbers\n",
                     static_cast<long long>(report.collapsed_triangles),
                     plural(report.collapsed_triangles, "triangle", "triangles"));
    }
    if (report.folded_triangles > 0) {
        std::fprintf(summary, "dropped %lld %s that simplification folded back onto each other\n",
                     static_cast<long long>(report.folded_triangles),
                     plural(report.folded_triangles, "triangle", "triangles"));
    }
    if (report.dropped_meshes > 0) {
        std::fprintf(summary, "left out %lld %s that simplifying or rounding emptied\n",
                     static_cast<long long>(report.dropped_meshes), plural(report.dropped_meshes, "mesh", "meshes"));
    }
    // The extent is lowered only when the user gave none, so the note refers to the default.
    const std::string lowered_note = facing_bound::lowered_extent_note(DEFAULT_EXTENT);
    std::fprintf(summary, "Wrote %s: %zu %s, %lld %s, %lld %s, extent %d%s, first view from %d\n",
                 printable(output).c_str(), c.objects.size(),
                 plural(static_cast<int64_t>(c.objects.size()), "object", "objects"),
                 static_cast<long long>(report.vertex_count), plural(report.vertex_count, "vertex", "vertices"),
                 static_cast<long long>(report.triangle_count), plural(report.triangle_count, "triangle", "triangles"),
                 c.extent, c.lowered ? lowered_note.c_str() : "", c.first_distance);
    if (c.facing_risks > 0) facing_bound::warn_of_overflow(command, c.facing_risks, c.safe_extent);
}
