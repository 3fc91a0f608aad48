#include "tools/glint/envmap/envmap_rdc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Item limits of the block format.
constexpr size_t MIN_MATCH = 3;
constexpr size_t SHORT_RUN_MAX = 18;
constexpr size_t LONG_RUN_MAX = 4114;
constexpr size_t SHORT_COPY_MAX = 15;
constexpr size_t LONG_COPY_MAX = 271;
constexpr size_t MIN_DISTANCE = 3;
constexpr size_t MAX_DISTANCE = 4098;
constexpr size_t CONTROL_WORD = 2;

// How many earlier places with the same three bytes are tried per position:
// deep enough for the smooth gradients of environment pictures, shallow
// enough that a block takes well under a millisecond.
constexpr int CHAIN_DEPTH = 48;
constexpr size_t HASH_SIZE = 1 << 14;

uint32_t hash3(const uint8_t* p) {
    const uint32_t v = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - 14);
}

// Appends items in groups of up to sixteen behind a control word whose bit
// 15 governs the first item of the group.
struct GroupWriter {
    std::vector<uint8_t>* out;
    size_t start;  // where this block begins in *out
    size_t control_at = 0;
    bool has_group = false;
    uint16_t control = 0;
    int items = 16;  // items in the current group; 16 forces a new one

    size_t size() const { return out->size() - start; }
    size_t cost_of_next(size_t item_bytes) const { return item_bytes + (items == 16 ? CONTROL_WORD : 0); }

    void begin_item(bool command) {
        if (items == 16) {
            flush();
            has_group = true;
            control_at = out->size();
            out->push_back(0);
            out->push_back(0);
            control = 0;
            items = 0;
        }
        if (command) control = static_cast<uint16_t>(control | (0x8000u >> items));
        ++items;
    }
    void flush() {
        if (!has_group) return;
        (*out)[control_at] = static_cast<uint8_t>(control & 0xFF);
        (*out)[control_at + 1] = static_cast<uint8_t>(control >> 8);
    }
    void literal(uint8_t byte) {
        begin_item(false);
        out->push_back(byte);
    }
    void run(size_t count, uint8_t byte) {
        begin_item(true);
        if (count <= SHORT_RUN_MAX) {
            out->push_back(static_cast<uint8_t>(count - 3));
        } else {
            const size_t extra = count - 19;
            out->push_back(static_cast<uint8_t>(0x10 | (extra & 15)));
            out->push_back(static_cast<uint8_t>(extra >> 4));
        }
        out->push_back(byte);
    }
    void copy(size_t count, size_t distance) {
        begin_item(true);
        const size_t d = distance - 3;
        if (count <= SHORT_COPY_MAX) {
            out->push_back(static_cast<uint8_t>(count << 4 | (d & 15)));
            out->push_back(static_cast<uint8_t>(d >> 4));
        } else {
            out->push_back(static_cast<uint8_t>(0x20 | (d & 15)));
            out->push_back(static_cast<uint8_t>(d >> 4));
            out->push_back(static_cast<uint8_t>(count - 16));
        }
    }
};

size_t run_cost(size_t count) { return count <= SHORT_RUN_MAX ? 2 : 3; }
size_t copy_cost(size_t count) { return count <= SHORT_COPY_MAX ? 2 : 3; }

struct Choice {
    bool is_run = false;
    size_t length = 0;  // 0: literal
    size_t distance = 0;
    long gain = 0;  // bytes saved against literals
};

struct MatchFinder {
    const uint8_t* data;
    size_t limit;  // bytes of this block's input
    std::vector<int32_t> head = std::vector<int32_t>(HASH_SIZE, -1);
    std::vector<int32_t> previous;

    MatchFinder(const uint8_t* d, size_t l) : data(d), limit(l), previous(l, -1) {}

    void insert(size_t position) {
        if (position + MIN_MATCH > limit) return;
        const uint32_t h = hash3(data + position);
        previous[position] = head[h];
        head[h] = static_cast<int32_t>(position);
    }

    Choice best_at(size_t position) const {
        Choice best;
        const size_t left = limit - position;
        if (left < MIN_MATCH) return best;
        // Runs: the format's cheapest way to say "the same byte again".
        const size_t run_limit = std::min(left, LONG_RUN_MAX);
        size_t run = 1;
        while (run < run_limit && data[position + run] == data[position]) ++run;
        if (run >= MIN_MATCH) {
            best = {true, run, 0, static_cast<long>(run) - static_cast<long>(run_cost(run))};
        }
        const size_t copy_limit = std::min(left, LONG_COPY_MAX);
        int depth = CHAIN_DEPTH;
        for (int32_t candidate = head[hash3(data + position)]; candidate >= 0 && depth-- > 0;
             candidate = previous[static_cast<size_t>(candidate)]) {
            const size_t distance = position - static_cast<size_t>(candidate);
            if (distance < MIN_DISTANCE) continue;
            if (distance > MAX_DISTANCE) break;
            const uint8_t* a = data + candidate;
            const uint8_t* b = data + position;
            size_t length = 0;
            while (length < copy_limit && a[length] == b[length]) ++length;
            if (length < MIN_MATCH) continue;
            const long gain = static_cast<long>(length) - static_cast<long>(copy_cost(length));
            if (gain > best.gain) best = {false, length, distance, gain};
            if (length == copy_limit) break;
        }
        return best;
    }
};

}  // namespace

size_t rdc_compress_block(const uint8_t* input, size_t available, size_t max_expansion, size_t max_compressed,
                          std::vector<uint8_t>* out) {
    const size_t limit = std::min(available, max_expansion);
    MatchFinder finder(input, limit);
    GroupWriter writer{out, out->size()};
    size_t position = 0;
    while (position < limit) {
        Choice choice = finder.best_at(position);
        // One step of lazy matching: a literal now pays when the next place
        // starts a clearly better item.
        if (choice.length > 0 && position + 1 < limit) {
            finder.insert(position);
            const Choice next = finder.best_at(position + 1);
            if (next.gain > choice.gain + 1) choice = Choice{};
        } else {
            finder.insert(position);
        }
        const size_t item_bytes = choice.length == 0 ? 1
                                  : choice.is_run    ? run_cost(choice.length)
                                                     : copy_cost(choice.length);
        if (writer.size() + writer.cost_of_next(item_bytes) > max_compressed) break;
        if (choice.length == 0) {
            writer.literal(input[position]);
            position += 1;
            continue;
        }
        if (choice.is_run) {
            writer.run(choice.length, input[position]);
        } else {
            writer.copy(choice.length, choice.distance);
        }
        for (size_t i = 1; i < choice.length; ++i) finder.insert(position + i);
        position += choice.length;
    }
    writer.flush();
    return position;
}

namespace {

void append_length(std::vector<uint8_t>* file, int32_t length) {
    const uint32_t v = static_cast<uint32_t>(length);
    for (int shift = 0; shift < 32; shift += 8) file->push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

std::vector<uint8_t> encode_block_chain(const uint8_t* bytes, size_t length, std::vector<ChainBlock>* blocks) {
    std::vector<uint8_t> file;
    std::vector<uint8_t> compressed;
    // Where the last block's length word is when that block is stored, so
    // that stored stretches side by side become one block. They stay within
    // the expansion limit, though the reader would take more, so that every
    // block of ours fits the reader's block buffer.
    size_t open_stored_at = SIZE_MAX;
    size_t open_stored_length = 0;
    size_t position = 0;
    while (position < length) {
        compressed.clear();
        const size_t taken =
            rdc_compress_block(bytes + position, length - position, RDC_MAX_EXPANSION, RDC_MAX_COMPRESSED, &compressed);
        if (compressed.size() < taken) {
            append_length(&file, static_cast<int32_t>(compressed.size()));
            file.insert(file.end(), compressed.begin(), compressed.end());
            if (blocks) blocks->push_back({false, compressed.size(), taken});
            open_stored_at = SIZE_MAX;
        } else if (open_stored_at != SIZE_MAX && open_stored_length + taken <= RDC_MAX_EXPANSION) {
            open_stored_length += taken;
            std::vector<uint8_t> word;
            append_length(&word, -static_cast<int32_t>(open_stored_length));
            std::copy(word.begin(), word.end(), file.begin() + static_cast<std::ptrdiff_t>(open_stored_at));
            file.insert(file.end(), bytes + position, bytes + position + taken);
            if (blocks) blocks->back() = {true, open_stored_length, open_stored_length};
        } else {
            // Compression does not pay here: the same bytes, stored.
            open_stored_at = file.size();
            open_stored_length = taken;
            append_length(&file, -static_cast<int32_t>(taken));
            file.insert(file.end(), bytes + position, bytes + position + taken);
            if (blocks) blocks->push_back({true, taken, taken});
        }
        position += taken;
    }
    append_length(&file, 0);
    return file;
}
