// Folder files/: how glint opens what it reads and writes what it makes
// (inputs that never block, outputs that never lose the old file, pictures).
//
// How every glint command writes the file it makes (render, turntable,
// shape, envmap pack/unpack/scene, convert, thumbnail, and any new writer):
// open with open_output, write into `stream`, finish with commit_output. A
// file written any other way can lose the user's old file, so new writers
// use this too.
//
//     OutputFile out;
//     std::string error;
//     if (!open_output(&out, path, {input_path, env_path}, &error)) return fault(COMMAND, "%s", error.c_str());
//     ... write into out.stream (fwrite, fprintf, libpng's _to_stdio, ...) ...
//     if (!commit_output(&out, &error)) return fault(COMMAND, "%s", error.c_str());
//     std::fprintf(report_stream(out), "Wrote %s\n", path);
//
// What the user gets:
// - A regular file (or a new name) is written into a temporary file beside
//   it, flushed and synced to the disk, and only then renamed over the old
//   file. A failure at any point (a full disk, a write error, the command's
//   own fault, a return without commit_output, SIGINT, SIGTERM, SIGHUP or
//   SIGQUIT, the file-size limit of ulimit -f) removes the temporary file
//   and leaves the old file as it was; the limit is a write error with its
//   message ("File too large"), not the end of the process. An
//   existing file the user may not write is refused, as a plain open would.
//   A replaced file keeps its permission bits.
// - An existing empty regular file with one name (as thumbnailers create
//   it, often holding it open to read the picture back through their own
//   descriptor) is written in place: written, flushed and synced; on any
//   failure it is cut back to empty. There is no old content to lose, and
//   a rename would leave the holder of the descriptor reading the old,
//   empty file. One writer at a time does this (a lock on the file): a
//   second one started on the same empty file replaces it as above, so it
//   never writes into, nor cuts back, what the first one wrote.
//   Every other existing file is replaced as above.
// - A symbolic link is followed: its target is replaced, the link stays.
// - An existing file that is not a regular file (a device such as
//   /dev/null, a FIFO, a terminal) is written straight into, never renamed
//   over or removed.
// - "-" (and /dev/stdout) is standard output. Commands then send their own
//   lines ("Reading ...", "Wrote ...") to standard error: report_stream().
// - An output that is the same file as one of the command's inputs (same
//   device and inode, through any link or path) is refused before anything
//   is written; the command returns 1.
// - A folder as output is refused.
// The temporary name is short (".glint-" and six characters) so that an
// output name the file system accepts never becomes too long.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

struct OutputFile {
    // Where the bytes go; nullptr until open_output succeeded. Do not close
    // it: commit_output and discard_output do.
    FILE* stream = nullptr;

    // Internal state.
    std::string path;         // as the user named it, for messages
    std::string destination;  // the file the temporary replaces (links followed); empty when direct
    std::string temporary;
    int slot = -1;  // in the table the signal handler removes temporaries from
    bool to_stdout = false;
    bool in_place = false;  // an empty file written into itself
    int descriptor = -1;
    int write_errno = 0;  // the first failed write's reason

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

// True for the names that mean standard output: "-" and /dev/stdout.
bool names_standard_output(const char* path);

// Prepares writing `path`. `inputs` are the files the command reads (null
// entries and "-" are skipped); an output that is one of them is refused.
// On failure returns false with "PATH: reason" in *error and nothing touched.
bool open_output(OutputFile* out, const char* path, std::initializer_list<const char*> inputs, std::string* error);

// The same-file refusal of open_output on its own, for a command that
// wants to refuse before long work: false with the message when `path`
// exists and is one of the inputs.
bool output_differs_from_inputs(const char* path, std::initializer_list<const char*> inputs, std::string* error);

// Flushes and syncs what was written and puts it in place. On failure (a
// write error at any time since open_output, a full disk, ...) returns false
// with "PATH: cannot write: reason" in *error and the old file untouched.
bool commit_output(OutputFile* out, std::string* error);

// Gives up: removes the temporary file. Safe to call more than once; the
// destructor calls it, so an early return never leaves a half-written file.
void discard_output(OutputFile* out);

// Where a command's own lines go while it writes `out` (or would write
// `path`): standard error when the file goes to standard output, so the
// two never mix; standard output otherwise.
FILE* report_stream(const OutputFile& out);
FILE* report_stream_for(const char* path);

// Writes `size` bytes to `path` through the rules above: the one call for
// a file made in memory first.
bool write_output_file(const char* path, std::initializer_list<const char*> inputs, const void* bytes, size_t size,
                       std::string* error);
