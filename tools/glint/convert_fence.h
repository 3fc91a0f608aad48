// Reading a model in a child process, fenced in. The importer library
// cannot be mended here, and damaged files make it abort, crash, spin
// forever or expand a small file into more memory than the machine has.
// The child runs load_model under limits on memory, processor time and
// stack and hands the meshes back through a pipe; the parent reads them
// against a deadline and reports a crash, a limit or a timeout as a
// damaged file.
#pragma once

#include <cstdint>
#include <string>

#include "tools/glint/convert_import.h"
#include "tools/glint/convert_progress.h"

// Generous: a 2-million-triangle model reads in a few seconds within a
// few hundred megabytes.
constexpr int32_t DEFAULT_IMPORT_MEMORY_MB = 4096;
constexpr int32_t DEFAULT_IMPORT_SECONDS = 300;
constexpr int32_t MAX_IMPORT_MEMORY_MB = 1 << 20;
constexpr int32_t MAX_IMPORT_SECONDS = 86400;

struct ImportLimits {
    int32_t memory_mb = DEFAULT_IMPORT_MEMORY_MB;  // address space of the child (resident size under sanitizers)
    int32_t seconds = DEFAULT_IMPORT_SECONDS;      // wall-clock and processor time
};

// load_model in a child process. On failure returns false with the reason
// in *error: load_model's own, or that the file looks damaged (the
// importer crashed, or went past a limit).
bool load_model_fenced(const char* path, UpAxis up, const ImportLimits& limits, SourceModel* model, std::string* error,
                       ProgressLine* progress);
