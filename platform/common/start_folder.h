// Where the viewer starts. It reads env.map from its working folder, and
// its chooser starts in objects/ there; started from a menu, a shortcut, a
// file manager or a shell in some other folder it would end at once for want
// of env.map. So both desktop editions follow one rule before anything else
// runs: a working folder with an env.map of its own keeps it, as it always
// has; otherwise the viewer moves to its edition's data folder when that
// holds one. Only the data folder differs between editions (the installed
// share/glintvale on Linux, the executable's own folder on Windows).
#pragma once

#include <string>

// Whether folder ("" for the working folder) holds an env.map that is not a
// folder. A folder of that name is no map: the viewer could only fail on it.
bool folder_has_env_map(const std::string& folder);

// The rule above; true when it moved. An empty data_folder, one without an
// env.map, or a move that fails leaves the viewer where it is, to report
// the missing env.map as it does without an installation.
bool move_to_data_folder_without_env_map(const std::string& data_folder);
