// A plain restatement of the env.map block format and chain, checking every
// item, length and limit before acting on it, for the fuzz targets to
// compare the real reader with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/environment_map.h"

namespace reference {

// The outcome of the restatement: the bytes, or the faults either of which
// a sound expander may report for the first bad item (a copy that both
// reaches before the block and overflows the output may be refused for
// either reason).
struct Expected {
    std::vector<uint8_t> bytes;
    uint32_t faults = 0;  // bit f set: fault code f acceptable; 0: sound
};

inline Expected expand(const uint8_t* in, size_t length, size_t capacity) {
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

// A whole chain: the image's first 66336 bytes (missing ones 0), or the
// faults acceptable for the first bad block. Where a block is both too long
// and cut short, either may be named.
inline Expected read_chain(const uint8_t* in, size_t size) {
    Expected e;
    std::vector<uint8_t> image;
    size_t position = 0;
    auto bit = [](int fault) { return 1u << fault; };
    for (bool first = true;; first = false) {
        if (size - position < 4) {
            e.faults = bit(ENV_FAULT_BLOCK_LENGTH);
            return e;
        }
        const int32_t length = static_cast<int32_t>(in[position] | in[position + 1] << 8 | in[position + 2] << 16 |
                                                    static_cast<uint32_t>(in[position + 3]) << 24);
        position += 4;
        if (length == 0) break;
        // A first length beyond every limit marks some other kind of file.
        const int64_t magnitude = length < 0 ? -static_cast<int64_t>(length) : length;
        if (first && magnitude > static_cast<int64_t>(length < 0 ? ENV_IMAGE_CAPACITY : ENV_COMPRESSED_CAPACITY)) {
            e.faults = bit(ENV_FAULT_NOT_AN_ENV_MAP);
            return e;
        }
        const size_t room = ENV_IMAGE_CAPACITY - image.size();
        const size_t available = size - position;
        if (length < 0) {
            const uint64_t stored = static_cast<uint64_t>(-static_cast<int64_t>(length));
            uint32_t faults = 0;
            if (stored > room) faults |= bit(ENV_FAULT_IMAGE_TOO_LONG);
            if (stored > available) faults |= bit(ENV_FAULT_STORED_BLOCK);
            if (faults != 0) {
                e.faults = faults;
                return e;
            }
            image.insert(image.end(), in + position, in + position + stored);
            position += stored;
            continue;
        }
        const size_t compressed = static_cast<size_t>(length);
        uint32_t faults = 0;
        if (compressed > ENV_COMPRESSED_CAPACITY) faults |= bit(ENV_FAULT_COMPRESSED_TOO_LONG);
        if (compressed > available) faults |= bit(ENV_FAULT_COMPRESSED_BLOCK);
        if (faults != 0) {
            e.faults = faults;
            return e;
        }
        const Expected block = expand(in + position, compressed, ENV_BLOCK_CAPACITY);
        position += compressed;
        if (block.faults != 0) return block;
        if (block.bytes.size() > room) {
            e.faults = bit(ENV_FAULT_IMAGE_TOO_LONG);
            return e;
        }
        image.insert(image.end(), block.bytes.begin(), block.bytes.end());
    }
    image.resize(ENV_IMAGE_CAPACITY, 0);
    e.bytes.assign(image.begin(), image.begin() + ENV_IMAGE_LAYOUT_SIZE);
    return e;
}

}  // namespace reference
