// The subcommands of glint. Each takes its own argv (argv[0] is the
// subcommand's name) and returns the process exit status: 0 success,
// 1 a fault in the input, 2 a usage error.
#pragma once

int command_check(int argc, char** argv);
int command_render(int argc, char** argv);
int command_turntable(int argc, char** argv);
int command_bench(int argc, char** argv);
int command_shape(int argc, char** argv);
int command_envmap(int argc, char** argv);
int command_convert(int argc, char** argv);
int command_thumbnail(int argc, char** argv);
