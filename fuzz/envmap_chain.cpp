// The env.map block chain on arbitrary bytes, through the no-exit reader the
// file loaders use. Its buffers are separate static arrays, so the
// sanitizers see any access outside them; the harness adds that every fault
// has its one-line message.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/environment_map.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> bytes(data, data + size);
    bytes.push_back('\0');
    FILE* stream = fmemopen(bytes.data(), size, "rb");
    if (stream == nullptr) return 0;
    const int fault = read_environment_map_stream(stream);
    std::fclose(stream);
    if (fault != 0) {
        const char* message = environment_map_fault_message(fault);
        fuzz::check(message != nullptr, "no message for a fault");
        const size_t length = std::strlen(message);
        fuzz::check(length >= 2 && message[length - 1] == '\n', "fault message does not end in a line feed");
        fuzz::check(std::strchr(message, '\n') == message + length - 1, "fault message is not one line");
    }
    return 0;
}
