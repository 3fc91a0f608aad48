// glint envmap pack's block writer against the viewer's reader: whatever
// the image, every block the writer makes must be one the reader takes, keep
// the reader's limits, and give back exactly the bytes it was made from.
//
// The input is the image, or, past its first byte, a pattern that is
// stretched over the whole 66336-byte layout (runs, repeats and noise from
// the input), so chains of several blocks are written too. The first byte
// also picks tight limits for one direct call of the block compressor.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/environment_map.h"
#include "fuzz/block_reference.h"
#include "fuzz/harness.h"
#include "tools/glint/envmap/envmap_rdc.h"

namespace {

std::vector<uint8_t> image_from(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    const uint8_t mode = data[0];
    const uint8_t* pattern = data + 1;
    const size_t pattern_size = size - 1;
    if (mode < 128 || pattern_size == 0) return std::vector<uint8_t>(pattern, pattern + pattern_size);
    // Each pattern byte b stands for a stretch: its low bits say how long,
    // its value what to repeat, so a few bytes describe a whole image.
    std::vector<uint8_t> image;
    image.reserve(ENV_IMAGE_LAYOUT_SIZE);
    for (size_t i = 0; image.size() < ENV_IMAGE_LAYOUT_SIZE; i = (i + 1) % pattern_size) {
        const uint8_t b = pattern[i];
        const size_t length = 1 + (static_cast<size_t>(b & 0x0F) << (b >> 6));
        for (size_t k = 0; k < length && image.size() < ENV_IMAGE_LAYOUT_SIZE; ++k)
            image.push_back(static_cast<uint8_t>((b & 0x30) ? b + k * ((b >> 4) & 3) : b));
    }
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image = image_from(data, size);

    // One block under tight limits.
    if (!image.empty()) {
        const size_t max_expansion = 1 + (size > 0 ? data[0] % 64 : 0) * 64;
        const size_t max_compressed = 8 + (size > 0 ? data[0] % 7 : 0) * 16;
        std::vector<uint8_t> block;
        const size_t taken = rdc_compress_block(image.data(), image.size(), max_expansion, max_compressed, &block);
        fuzz::check(taken >= 1 && taken <= max_expansion && taken <= image.size(), "block took a wrong share");
        fuzz::check(block.size() <= max_compressed, "block longer than allowed");
        std::vector<uint8_t> out(taken);
        uint32_t produced = 0;
        fuzz::check(expand_block_checked(block.data(), block.size(), out.data(), out.size(), &produced) == ENV_OK,
                    "the reader refuses a block the writer made");
        fuzz::check(produced == taken && std::memcmp(out.data(), image.data(), taken) == 0,
                    "a written block expands to other bytes");
    }

    // The whole chain, through the reader the viewer uses.
    if (image.size() > ENV_IMAGE_CAPACITY) return 0;
    std::vector<uint8_t> chain = encode_block_chain(image.data(), image.size());
    const reference::Expected expected = reference::read_chain(chain.data(), chain.size());
    fuzz::check(expected.faults == 0, "a written chain breaks the block format");
    FILE* stream = fmemopen(chain.data(), chain.size(), "rb");
    if (stream == nullptr) return 0;
    const int fault = read_environment_map_stream(stream);
    std::fclose(stream);
    fuzz::check(fault == ENV_OK, "the reader refuses a chain the writer made");
    std::vector<uint8_t> layout(image);
    layout.resize(ENV_IMAGE_LAYOUT_SIZE, 0);
    fuzz::check(std::memcmp(g_environment_map.palette, layout.data() + ENV_PALETTE_OFFSET, 768) == 0,
                "palette read back differs from the image");
    fuzz::check(std::memcmp(g_environment_map.texture, layout.data() + ENV_TEXTURE_OFFSET, 65536) == 0,
                "texture read back differs from the image");
    return 0;
}
