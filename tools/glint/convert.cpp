// Placeholder until this subcommand lands.
#include "tools/glint/cli.h"
#include "tools/glint/commands.h"

int command_convert(int, char** argv) { return fault(argv[0], "not available yet"); }
