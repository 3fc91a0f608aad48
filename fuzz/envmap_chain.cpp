// The env.map block chain on arbitrary bytes, through the no-exit reader the
// file loaders use, compared with a plain restatement of the chain: a sound
// file gives exactly its palette and texture, a malformed one a fault that
// names its first bad block, with its one-line message, and leaves the map
// as it was. The reader's buffers are separate static arrays, so the
// sanitizers see any access outside them.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "display/environment_map.h"
#include "fuzz/block_reference.h"
#include "fuzz/harness.h"

namespace {

EnvironmentMap g_before;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputStream input(data, size);
    FILE* stream = input.stream;
    if (stream == nullptr) return 0;
    std::memcpy(&g_before, &g_environment_map, sizeof g_before);
    const int fault = read_environment_map_stream(stream);
    std::fclose(stream);

    const reference::Expected expected = reference::read_chain(data, size);
    if (expected.faults == 0) {
        fuzz::check(fault == ENV_OK, "a sound chain was refused");
        fuzz::check(std::memcmp(g_environment_map.palette, expected.bytes.data() + ENV_PALETTE_OFFSET,
                                sizeof g_environment_map.palette) == 0,
                    "palette differs from the chain's bytes");
        fuzz::check(std::memcmp(g_environment_map.texture, expected.bytes.data() + ENV_TEXTURE_OFFSET,
                                sizeof g_environment_map.texture) == 0,
                    "texture differs from the chain's bytes");
        return 0;
    }
    fuzz::check(fault != ENV_OK, "a malformed chain was accepted");
    fuzz::check(fault > 0 && fault < 32 && (expected.faults & (1u << fault)) != 0,
                "a malformed chain was refused for the wrong reason");
    fuzz::check(std::memcmp(&g_before, &g_environment_map, sizeof g_before) == 0, "a refused chain changed the map");
    const char* message = environment_map_fault_message(fault);
    fuzz::check(message != nullptr, "no message for a fault");
    const size_t length = std::strlen(message);
    fuzz::check(length >= 2 && message[length - 1] == '\n', "fault message does not end in a line feed");
    fuzz::check(std::strchr(message, '\n') == message + length - 1, "fault message is not one line");
    return 0;
}
