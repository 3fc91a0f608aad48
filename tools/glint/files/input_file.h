// How glint opens the files it reads: never blocking (a FIFO named as an
// input would wait for ever) and only regular files (a device such as
// /dev/zero never ends). Every command opens its inputs this way.
#pragma once

#include <cstdio>
#include <string>

// Opens `path` for reading, or returns nullptr with
// "PATH: cannot open: reason" in *error.
FILE* open_input(const char* path, std::string* error);

// True when `path` would open as open_input opens it for reading, else
// false with open_input's message in *error. For the viewer's own loaders,
// whose messages do not name the file: a file that cannot be opened at all
// is named first.
bool input_opens(const char* path, std::string* error);

// The reason part of that message for an error of open_regular_file.
std::string input_failure_reason(int error);

// The most bytes glint decodes a picture into (width x height x bytes per
// pixel): room for a 16384 x 8192 panorama in RGB, while a small file that
// claims a huge size is refused before anything is allocated.
constexpr size_t MAX_DECODED_PICTURE_BYTES = size_t{512} << 20;
