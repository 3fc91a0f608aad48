// Where an installed Glintvale keeps its data: the default env.map and the
// sample objects. Both programs look for it relative to their own
// executable, so an installation that is moved or unpacked under another
// prefix still finds its data.
#pragma once

#include <string>

// The data folder of the installation this program runs from (the
// executable's folder, then the configured path from bin/ to
// share/glintvale), when that folder holds an env.map; otherwise empty, as
// for a program run from its build tree.
std::string installed_data_folder();

// The env.map glint reads when none is named: env.map in the working folder
// when there is one, as the viewer reads it, else the installed one; plain
// "env.map" when there is neither, so the message names what was looked for.
std::string default_env_map_path();
