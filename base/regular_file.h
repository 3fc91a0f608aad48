// Opening an input file without ever blocking on it. A FIFO opened the
// plain way waits for a writer for ever, and a device such as /dev/zero
// never ends, so inputs are opened non-blocking and only regular files are
// read; anything else fails as a file that cannot be opened does.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

// The error number for an input that exists but is not a regular file (a
// FIFO, a device, a socket); folders get EISDIR.
constexpr int NOT_A_REGULAR_FILE = -1;

// Opens `path` for reading as a stdio stream of its bytes as they are, or
// returns nullptr with *error set to errno, EISDIR or NOT_A_REGULAR_FILE.
//
// Always in binary: the readers apply their own line rules (a CR before LF
// dropped, Ctrl+Z ending a PLG file), so every edition reads a file byte
// for byte alike. The Windows C library's text mode would turn CR LF into
// LF first, and a line ending CR CR LF would then read there as CR LF,
// where the other editions keep a CR in the line.
inline FILE* open_regular_file(const char* path, int* error) {
    int failure = 0;
    FILE* stream = nullptr;
#if defined(_WIN32)
    // No FIFOs to wait on here; the check after opening is enough.
    stream = std::fopen(path, "rb");
    if (stream == nullptr) failure = errno;
#else
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        failure = errno;
    } else {
        // Reads of a regular file never wait; the flag goes so nothing later
        // sees EAGAIN.
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
        stream = fdopen(descriptor, "r");
        if (stream == nullptr) {
            failure = errno;
            close(descriptor);
        }
    }
#endif
    if (stream != nullptr) {
        struct stat status;
        if (fstat(fileno(stream), &status) != 0) {
            failure = errno;
        } else if (S_ISDIR(status.st_mode)) {
            failure = EISDIR;
        } else if (!S_ISREG(status.st_mode)) {
            failure = NOT_A_REGULAR_FILE;
        }
        if (failure != 0) {
            std::fclose(stream);
            stream = nullptr;
        }
    }
    if (error != nullptr) *error = failure;
    return stream;
}
