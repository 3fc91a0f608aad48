// Placeholder until the reader lands.
#include "display/environment_map.h"

#include <cstdarg>
#include <cstdlib>

EnvironmentMap g_environment_map;

void load_environment_map() { load_environment_map_from("env.map"); }
void load_environment_map_from(const char*) {}
int read_environment_map_stream(FILE*) { return 0; }
const char* environment_map_fault_message(int) { return "Can't read block length.\n"; }
uint32_t decompress_block(const uint8_t*, uint16_t, uint8_t*) { return 0; }

void exit_with_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::exit(1);
}
