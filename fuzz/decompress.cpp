// The block expander on arbitrary bytes, compared with a plain restatement
// of the block format that checks every item before acting on it.
//
// The first input byte picks the output capacity: mostly the real block
// buffer's 32768 bytes, sometimes a few bytes, so the capacity check is hit
// at every kind of item. The output is a heap block of exactly that size, so
// AddressSanitizer sees a write one past it. When the block is sound,
// decompress_block (the routine the loader calls) must give the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/environment_map.h"
#include "fuzz/block_reference.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t capacity = data[0] < 32 ? data[0] : ENV_BLOCK_CAPACITY;
    const uint8_t* block = data + 1;
    size_t length = size - 1;
    if (length > ENV_COMPRESSED_CAPACITY) length = ENV_COMPRESSED_CAPACITY;
    // Exact-size copies, so a read past the block or a write past the
    // output lands in a redzone.
    std::vector<uint8_t> input(block, block + length);
    std::vector<uint8_t> output(capacity);
    uint32_t produced = 0;
    const int fault = expand_block_checked(input.data(), input.size(), output.data(), output.size(), &produced);

    const reference::Expected expected = reference::expand(input.data(), input.size(), capacity);
    if (expected.faults == 0) {
        fuzz::check(fault == ENV_OK, "a sound block was refused");
        fuzz::check(produced == expected.bytes.size(), "wrong byte count for a sound block");
        fuzz::check(produced == 0 || std::memcmp(output.data(), expected.bytes.data(), produced) == 0,
                    "expanded bytes differ from the block format");
        if (capacity == ENV_BLOCK_CAPACITY) {
            std::vector<uint8_t> block_buffer(ENV_BLOCK_CAPACITY);
            const uint32_t count =
                decompress_block(input.data(), static_cast<uint16_t>(input.size()), block_buffer.data());
            fuzz::check(count == produced, "decompress_block count differs from the checked expansion");
            fuzz::check(count == 0 || std::memcmp(block_buffer.data(), expected.bytes.data(), count) == 0,
                        "decompress_block bytes differ from the checked expansion");
        }
    } else {
        fuzz::check(fault != ENV_OK, "a malformed block was accepted");
        fuzz::check(fault > 0 && fault < 32 && (expected.faults & (1u << fault)) != 0,
                    "a malformed block was refused for the wrong reason");
        fuzz::check(produced <= capacity, "more bytes produced than the output holds");
    }
    return 0;
}
