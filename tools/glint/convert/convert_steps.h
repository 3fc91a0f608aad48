// The steps of glint convert after the model is read, in the order the
// command takes them: outward, centred, scaled and fitted to the store, an
// extent the viewer's facing test can take, and the summary. The browser
// page runs the same steps on the model its importer reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "loading/object_loading.h"
#include "tools/glint/cli/progress_line.h"
#include "tools/glint/convert/convert_fit.h"
#include "tools/glint/convert/convert_import.h"

constexpr int32_t DEFAULT_EXTENT = 1000;
constexpr int32_t MAX_EXTENT = LARGEST_EXACT_EXTENT;

// What the user chose for the steps (glint convert's options).
struct FitChoices {
    const char* model = "";  // the model's name in messages
    int32_t extent = DEFAULT_EXTENT;
    bool extent_given = false;
    int32_t max_triangles = MAX_TRIANGLES;
};

// What the steps hand on: the model as read and what became of it.
struct Conversion {
    SourceModel model;
    size_t mesh_count = 0;
    int64_t vertices_in = 0, triangles_in = 0, skipped = 0;
    int64_t shells_turned = 0;
    FitLimits limits;
    std::vector<ConvertedObject> objects;
    FitReport report;
    int32_t extent = 0;
    bool lowered = false;        // the extent was lowered so the facing test cannot overflow
    int64_t facing_risks = 0;    // triangles whose facing test can still overflow (a chosen extent)
    int32_t safe_extent = 0;     // the largest extent at which none can
    int32_t first_distance = 0;  // where the viewer's first view stands, the objects placed (convert_place.h)
};

// Counts the model as read into the conversion's summary figures.
void count_source_model(Conversion* conversion);

// Outward, centred and scaled, rounded and simplified to the store, and
// placed so that the first view shows it whole. False
// with the reason (naming the model) when nothing is left to write.
bool fit_to_viewer(const FitChoices& arguments, Conversion* conversion, std::string* error, ProgressLine* progress);

// The viewer's 32-bit facing value wraps for triangles too large for
// their distance, and a face goes black at some view. Unless the user
// chose the extent, the model is made as large as it can be without that;
// a chosen one is kept, and the summary's warning names the largest safe
// one.
void choose_extent(const FitChoices& arguments, Conversion* conversion, ProgressLine* progress);

// The model's file name without folder and extension: the objects' name
// when the meshes have none.
std::string file_stem(const char* path);

// What was read and written, one line each, on summary; the facing
// warning, when there is one, on standard error.
void print_summary(const char* command, const char* model, const char* output, const Conversion& conversion,
                   FILE* summary);
