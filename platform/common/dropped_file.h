// The file a drop on the window offers to open, from the list of addresses
// the file manager sends (text/uri-list): the first address only, when it
// names a .plg file on this machine. File managers send each byte of a name
// that is not plain ASCII as a percent escape (%FC for the Latin-1 u
// umlaut, as the name is stored), so the escapes are decoded to those very
// bytes, never reinterpreted as UTF-8; the name then opens as the same
// bytes named on the command line would.
#pragma once

#include <cstddef>

// The host part of a file address that means this machine: empty,
// "localhost" or this machine's own name (compared without case).
bool names_this_host(const char* host, size_t host_length, const char* this_host);

// Decodes the first address of `list` (length bytes; lines end in CR LF or
// LF, lines starting with '#' are comments) into `path`, NUL-terminated,
// and returns true when it is a local .plg file: the scheme "file", a host
// that names_this_host accepts, a path with no NUL byte (%00), no query or
// fragment and no malformed escape, that opens when dropped (window_head.h:
// ".plg" in any case), and shorter than `capacity`. Returns false (path
// empty) for anything else, which the window ignores.
bool dropped_plg_path(const char* list, size_t length, const char* this_host, char* path, size_t capacity);

// The same for a local file of any name: what the window then makes of it
// is its kind's business (file_commands.h).
bool dropped_local_path(const char* list, size_t length, const char* this_host, char* path, size_t capacity);
