/*
 * Times the environment map and presentation code: loading a map file, stored or compressed,
 * expanding a single block, presenting a frame, packing a picture and compressing an image.
 * Loading and presenting work on the globals g_environment_map and g_frame_buffer, so the
 * benchmarks share that state, and each prepares what it reads before its loop. Inputs are
 * computed by fixed formulas or come from the bundled map, which keeps runs comparable.
 * DoNotOptimize on a result keeps the compiler from dropping the measured work.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_surface.h"
#include "display/environment_map.h"
#include "tools/glint/envmap/envmap_pack.h"
#include "tools/glint/envmap/envmap_rdc.h"
#include "tools/glint/envmap/envmap_scene.h"

namespace {

// Writes the bytes to TMPDIR, or to /tmp when that is unset, replacing a file of the same name.
// The caller removes the file.
std::string write_bench_file(const char* name, const std::vector<uint8_t>& bytes) {
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// Appends the lowest byte first, whatever the machine's byte order. The length -66336 is
// 0xFFFEFCE0 and goes out as E0 FC FE FF.
void append_le32(std::vector<uint8_t>* file, int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        file->push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
}

// One stored block holding the whole 66336-byte image, then the end.
std::vector<uint8_t> stored_map() {
    std::vector<uint8_t> file;
    // The minus sign marks the block as stored, and the zero length after the data ends the chain.
    // The file is 4 + 66336 + 4 = 66344 bytes long.
    append_le32(&file, -static_cast<int32_t>(ENV_IMAGE_LAYOUT_SIZE));
    for (size_t i = 0; i < ENV_IMAGE_LAYOUT_SIZE; ++i) file.push_back(static_cast<uint8_t>(i * 131 >> 3));
    append_le32(&file, 0);
    return file;
}

void BM_LoadStoredMap(benchmark::State& state) {
    const std::string path = write_bench_file("glint_bench_stored.map", stored_map());
    for (auto _ : state) {
        load_environment_map_from(path.c_str());
        benchmark::DoNotOptimize(g_environment_map.texture[65535]);
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadStoredMap)->Unit(benchmark::kMicrosecond);

// The bundled default, compressed: the same 66336-byte image in RDC blocks.
void BM_LoadCompressedMap(benchmark::State& state) {
    const std::string path = std::string(GLINT_SOURCE_DIR) + "/assets/env.map";
    for (auto _ : state) {
        load_environment_map_from(path.c_str());
        benchmark::DoNotOptimize(g_environment_map.texture[65535]);
    }
}
BENCHMARK(BM_LoadCompressedMap)->Unit(benchmark::kMicrosecond);

// Expansion alone, without the file system.
void BM_ExpandBlock(benchmark::State& state) {
    const std::vector<uint8_t> scene = make_studio_scene(256);
    std::vector<uint8_t> texture(65536);
    // Halving both channels before adding keeps the sum at 254 or less, so it fits a byte.
    for (size_t i = 0; i < texture.size(); ++i)
        texture[i] = static_cast<uint8_t>(scene[3 * i] / 2 + scene[3 * i + 2] / 2);
    std::vector<uint8_t> block;
    const size_t taken =
        rdc_compress_block(texture.data(), texture.size(), RDC_MAX_EXPANSION, RDC_MAX_COMPRESSED, &block);
    static uint8_t out[ENV_BLOCK_CAPACITY];
    for (auto _ : state) {
        uint32_t produced = 0;
        expand_block_checked(block.data(), block.size(), out, sizeof out, &produced);
        benchmark::DoNotOptimize(produced);
    }
    // The rate is based on the value rdc_compress_block returned, not on block.size(), the size of
    // the compressed input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * taken));
}
BENCHMARK(BM_ExpandBlock)->Unit(benchmark::kMicrosecond);

// Nearly every 16-index chunk holds a non-zero index here: the dearest
// frame to present, with a look-up for almost every pixel.
void BM_PresentFrame(benchmark::State& state) {
    static uint32_t target_pixels[FRAME_PIXELS];
    // Width and stride both equal FRAME_WIDTH, so present_frame takes its single run over all
    // rows.
    DrawingTarget target{target_pixels, FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};
    create_surface(FRAME_WIDTH, FRAME_HEIGHT);
    for (auto _ : state) {
        // Presenting clears the indices it reads, so the frame is refilled before each pass, with
        // the clock stopped.
        state.PauseTiming();
        // A step of 7 writes two or three indices into each chunk of 16. Neighbouring ones differ
        // by 7, so they cannot both be 0.
        for (int i = 0; i < FRAME_PIXELS; i += 7) g_frame_buffer.pixels[i] = static_cast<uint8_t>(i);
        state.ResumeTiming();
        present_frame(&target);
        benchmark::DoNotOptimize(target_pixels[FRAME_PIXELS - 1]);
    }
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

// A frame like the viewer's: an object (an ellipse of varied colours) over
// 40% of the frame, background everywhere else.
void BM_PresentTypicalFrame(benchmark::State& state) {
    static uint32_t target_pixels[FRAME_PIXELS];
    static uint8_t frame[FRAME_PIXELS];
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
        for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
            const int64_t dx = x - FRAME_WIDTH / 2, dy = y - FRAME_HEIGHT / 2;
            // The ellipse equation with half axes 214 and 143, multiplied out to avoid division.
            // Its area, pi * 214 * 143, is about 96100 of 240000 pixels. The sum reaches about
            // 3.7e9 in the corners, past 32 signed bits, hence the 64-bit dx and dy.
            const bool inside = dx * dx * 143 * 143 + dy * dy * 214 * 214 <= int64_t{143 * 143} * (214 * 214);
            // The remainder gives 10 to 245, the display entries of the map's colours, so no pixel
            // inside counts as background.
            frame[y * FRAME_WIDTH + x] = inside ? static_cast<uint8_t>(10 + (x * 3 + y * 7 + (x * y >> 5)) % 236) : 0;
        }
    }
    DrawingTarget target{target_pixels, FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};
    create_surface(FRAME_WIDTH, FRAME_HEIGHT);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(g_frame_buffer.pixels, frame, sizeof frame);
        state.ResumeTiming();
        present_frame(&target);
        benchmark::DoNotOptimize(target_pixels[FRAME_PIXELS - 1]);
    }
}
BENCHMARK(BM_PresentTypicalFrame)->Unit(benchmark::kMicrosecond);

// A 2048 x 2048 picture with photo-like detail: smooth light, texture noise.
RgbPicture four_megapixels() {
    RgbPicture picture;
    picture.width = 2048;
    picture.height = 2048;
    // Widened before multiplying, so the size is computed in size_t: 12582912 bytes here.
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    uint32_t noise = 1;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            // A linear congruential generator wrapping at 32 bits, started from 1, so the picture
            // is the same in each run.
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
            // The top five bits, 0 to 31; the low bits of such a generator repeat after short
            // periods.
            const int grain = static_cast<int>(noise >> 27);
            p[0] = static_cast<uint8_t>((x / 9 + grain) & 255);
            p[1] = static_cast<uint8_t>((y / 9 + grain) & 255);
            p[2] = static_cast<uint8_t>(((x + y) / 17 + 2 * grain) & 255);
        }
    }
    return picture;
}

void BM_PackFourMegapixels(benchmark::State& state) {
    const RgbPicture picture = four_megapixels();
    for (auto _ : state) {
        std::vector<uint8_t> file;
        std::string error;
        if (!pack_picture(picture, state.range(0) != 0, &file, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(file.data());
    }
}
// Runs twice, with the flag passed to pack_picture off and then on.
BENCHMARK(BM_PackFourMegapixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The compressor alone on the 66336-byte image of the default map.
void BM_CompressImage(benchmark::State& state) {
    load_environment_map_from((std::string(GLINT_SOURCE_DIR) + "/assets/env.map").c_str());
    // Puts the file image together again: 32 bytes left at zero, 768 of palette from 32 and 65536
    // of texture from 800, 66336 in all. The map is used as loaded, without the shift by ten
    // entries that start_display_from applies.
    std::vector<uint8_t> image(ENV_IMAGE_LAYOUT_SIZE, 0);
    std::copy(g_environment_map.palette, g_environment_map.palette + 768, image.begin() + 32);
    std::copy(g_environment_map.texture, g_environment_map.texture + 65536, image.begin() + 800);
    for (auto _ : state) {
        std::vector<uint8_t> file = encode_block_chain(image.data(), image.size());
        benchmark::DoNotOptimize(file.data());
    }
}
BENCHMARK(BM_CompressImage)->Unit(benchmark::kMillisecond);

}  // namespace
