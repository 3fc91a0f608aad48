// Where the viewer starts. It reads env.map from its working folder, and
// its chooser starts in objects/ there; started from a menu, a shortcut, a
// file manager or a shell in some other folder it would end at once for want
// of env.map. So both desktop editions follow one rule before anything else
// runs: a working folder with an env.map of its own keeps it, as it always
// has; otherwise the viewer moves to its edition's data folder when that
// holds one. Only the data folder differs between editions (the installed
// share/glintvale on Linux, the executable's own folder on Windows).
//
// Plain character buffers rather than std::string: the Windows edition links
// the C++ library statically, and its string code alone more than doubled
// the size of glintvale.exe.
#pragma once

#include <cstddef>

// The longest path the rule builds, as Windows allows with long paths on.
constexpr size_t START_PATH_CAPACITY = 32768;

// Whether folder ("" for the working folder) holds an env.map that is not a
// folder. A folder of that name is no map: the viewer could only fail on it.
bool folder_has_env_map(const char* folder);

// The rule above; true when it moved. An empty data_folder, one without an
// env.map, or a move that fails leaves the viewer where it is, to report
// the missing env.map as it does without an installation. When it moves, a
// relative file_argument (the file named on the command line, relative to
// the folder the viewer was started in, in a buffer of file_capacity bytes)
// is made to name the same file from the new folder; when that name would
// not fit, the viewer stays where it was started rather than open the wrong
// file.
bool move_to_data_folder_without_env_map(const char* data_folder, char* file_argument = nullptr,
                                         size_t file_capacity = 0);

// Makes a relative POSIX path (one named on the command line, relative to the
// working folder) whole, the form the file chooser gives, so the title and
// the messages read the same whichever way a file was opened: the working
// folder joined in front, "." and empty parts dropped and ".." taking off
// the part before it, as the name is read (links are not followed). False,
// with path unchanged, when the working folder cannot be had or the result
// does not fit in capacity bytes.
bool make_whole_path(char* path, size_t capacity);

// Whether path names a file without reference to the working folder: "/x"
// and "\\x", and a drive's "C:..." as Windows reads it.
bool is_absolute_path(const char* path);
