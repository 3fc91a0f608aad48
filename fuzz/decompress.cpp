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
#include "fuzz/harness.h"

namespace {

// The outcome of the restatement: the bytes, or the faults either of which
// a sound expander may report for the first bad item (a copy that both
// reaches before the block and overflows the output may be refused for
// either reason).
struct Expected {
    std::vector<uint8_t> bytes;
    uint32_t faults = 0;  // bit f set: fault code f acceptable; 0: sound
};

Expected expand(const uint8_t* in, size_t length, size_t capacity) {
    Expected e;
    auto refuse = [&e](uint32_t faults) {
        e.faults = faults;
        return e;
    };
    size_t position = 0;
    uint16_t control = 0, mask = 0;
    while (position < length) {
        mask >>= 1;
        if (mask == 0) {
            if (length - position < 2) return refuse(1u << ENV_FAULT_CONTROL_PAST_END);
            control = static_cast<uint16_t>(in[position] | (in[position + 1] << 8));
            position += 2;
            mask = 0x8000;
            // A control word is only written when an item follows it; one
            // at the very end announces an item that is not there.
            if (position >= length) return refuse(1u << ENV_FAULT_ITEM_PAST_END);
        }
        if ((control & mask) == 0) {
            if (e.bytes.size() + 1 > capacity) return refuse(1u << ENV_FAULT_EXPANSION_TOO_LONG);
            e.bytes.push_back(in[position++]);
            continue;
        }
        const uint8_t c = in[position];
        const unsigned command = c >> 4, low = c & 15;
        const size_t item_length = command == 0 ? 2 : (command <= 2 ? 3 : 2);
        if (length - position < item_length) return refuse(1u << ENV_FAULT_ITEM_PAST_END);
        const uint8_t n = in[position + 1];
        const uint8_t third = item_length == 3 ? in[position + 2] : 0;
        position += item_length;
        if (command <= 1) {
            const size_t count = command == 0 ? low + 3 : low + 16u * n + 19;
            const uint8_t value = command == 0 ? n : third;
            if (e.bytes.size() + count > capacity) return refuse(1u << ENV_FAULT_EXPANSION_TOO_LONG);
            e.bytes.insert(e.bytes.end(), count, value);
            continue;
        }
        const size_t count = command == 2 ? third + 16u : command;
        const size_t distance = low + 16u * n + 3;
        uint32_t faults = 0;
        if (distance > e.bytes.size()) faults |= 1u << ENV_FAULT_COPY_BEFORE_BLOCK;
        if (e.bytes.size() + count > capacity) faults |= 1u << ENV_FAULT_EXPANSION_TOO_LONG;
        if (faults != 0) return refuse(faults);
        // Forward, one byte at a time: an overlapping copy repeats its pattern.
        for (size_t k = 0; k < count; ++k) e.bytes.push_back(e.bytes[e.bytes.size() - distance]);
    }
    return e;
}

}  // namespace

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

    const Expected expected = expand(input.data(), input.size(), capacity);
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
