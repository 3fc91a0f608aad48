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

#include "tools/glint/cli/progress_line.h"
#include "tools/glint/convert/convert_import.h"

// Generous: a 2-million-triangle model reads in a few seconds within a
// few hundred megabytes.
constexpr int32_t DEFAULT_IMPORT_MEMORY_MB = 4096;
constexpr int32_t MAX_IMPORT_MEMORY_MB = 1 << 20;
constexpr int32_t MAX_IMPORT_SECONDS = 86400;

// Unless the user names a time, the reader may take a few seconds plus a
// bound per megabyte (a part of one counts whole) of what it has read so
// far: the model and every companion file, each as far as the importer has
// read into it (what a file's size claims, a sparse file's say, earns
// nothing until it is read). The importer reads tens of megabytes a second,
// so this is several times what a sound file takes, while a damaged one
// that spins is stopped in seconds rather than minutes. The ceiling keeps a
// file that makes the importer read on and on from earning hours: beyond
// it, a sound model's reader is given more with --import-seconds.
constexpr int32_t IMPORT_BASE_SECONDS = 10;
constexpr int32_t IMPORT_SECONDS_PER_MB = 1;
constexpr int32_t IMPORT_CEILING_SECONDS = 600;

// The time the rule above gives a reader that has read `bytes` in all.
int64_t import_seconds_for(uint64_t bytes);

struct ImportLimits {
    int32_t memory_mb = DEFAULT_IMPORT_MEMORY_MB;  // address space of the child (resident size under sanitizers)
    int32_t seconds = 0;  // wall-clock and processor time; 0: by the size of what is read, as above
};

// load_model in a child process. On failure returns false with the reason
// in *error: load_model's own, or that the file looks damaged (the
// importer crashed, or went past a limit).
// model->opened_files names every file the importer opened (the model,
// its buffers, materials and pictures), whether it read well or not.
bool load_model_fenced(const char* path, UpAxis up, const ImportLimits& limits, SourceModel* model, std::string* error,
                       ProgressLine* progress);

// The parent's side of the pipe on its own, for testing what it accepts:
// reads the records a child wrote to `descriptor` until its last, each
// checked against memory_mb as load_model_fenced checks them. True when
// they end in a model; false when they end in load_model's failure (its
// reason in *error) or are malformed (*error says so).
bool read_import_records(int descriptor, int32_t memory_mb, SourceModel* model, std::string* error);
