// Placeholder until this subcommand lands.
#include "tools/glint/cli.h"
#include "tools/glint/commands.h"

int command_render(int, char** argv) { return fault(argv[0], "not available yet"); }
int command_turntable(int, char** argv) { return fault(argv[0], "not available yet"); }
int command_bench(int, char** argv) { return fault(argv[0], "not available yet"); }
