/*
 * Opens inputs through open_regular_file and turns its failure code, passed back by pointer rather
 * than read from errno, into a message naming the path.
 */
#include "tools/glint/files/input_file.h"

#include <cstring>

#include "base/regular_file.h"

std::string input_failure_reason(int error) {
    if (error == EISDIR) return "is a folder";
    if (error == NOT_A_REGULAR_FILE) return "not a regular file (a FIFO, a device or a socket)";
    return std::strerror(error);
}

FILE* open_input(const char* path, std::string* error) {
    int failure = 0;
    FILE* stream = open_regular_file(path, &failure);
    if (stream == nullptr) *error = std::string(path) + ": cannot open: " + input_failure_reason(failure);
    return stream;
}

bool input_opens(const char* path, std::string* error) {
    FILE* const probe = open_input(path, error);
    if (probe == nullptr) return false;
    // Nothing is read or kept open, so a later open of the same path can still fail.
    std::fclose(probe);
    return true;
}
