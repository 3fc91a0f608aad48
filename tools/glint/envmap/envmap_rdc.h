// Writing env.map block chains: our own RDC compressor (literals, runs and
// back-references under 16-bit control words) and the chain of stored and
// compressed blocks that the viewer's reader takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/environment_map.h"

// The reader's limits, which every block written here keeps: taken from the
// reader itself, so the two cannot drift apart.
constexpr size_t RDC_MAX_COMPRESSED = ENV_COMPRESSED_CAPACITY;
constexpr size_t RDC_MAX_EXPANSION = ENV_BLOCK_CAPACITY;

// Compresses a prefix of input[0 .. available) into one self-contained
// block appended to *out: at most max_expansion input bytes, at most
// max_compressed output bytes. Returns the number of input bytes the block
// holds (0 only when available is 0).
size_t rdc_compress_block(const uint8_t* input, size_t available, size_t max_expansion, size_t max_compressed,
                          std::vector<uint8_t>* out);

struct ChainBlock {
    bool stored;
    size_t file_length;      // bytes after the length word
    size_t expanded_length;  // bytes the block gives
};

// The whole chain for bytes[0 .. length): compressed blocks where that
// pays, stored blocks where it does not, then the zero length. *blocks, when
// given, receives one entry per block.
std::vector<uint8_t> encode_block_chain(const uint8_t* bytes, size_t length, std::vector<ChainBlock>* blocks = nullptr);
