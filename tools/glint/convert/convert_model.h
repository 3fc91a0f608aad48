// Folder convert/: glint convert, models of other formats made PLG objects.
//
// The steps of glint convert: read a model of a common format through
// assimp, bring it into the viewer's space and integer units, simplify it
// until it fits the viewer's store, and write it as PLG objects. Each step
// has a header of its own; this one gathers them for the command.
#pragma once

#include "tools/glint/cli/progress_line.h"
#include "tools/glint/convert/convert_facing.h"
#include "tools/glint/convert/convert_fit.h"
#include "tools/glint/convert/convert_import.h"
#include "tools/glint/convert/convert_plg.h"
#include "tools/glint/convert/convert_shells.h"
