#include "tools/glint/envmap/envmap_pack.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/environment_map.h"
#include "tools/glint/envmap/envmap_rdc.h"

namespace {

struct Tap {
    int32_t source;
    float weight;
};

// For each of the 256 output positions, the source positions and weights
// that make it; weights of one output sum to 1.
std::vector<std::vector<Tap>> axis_taps(int32_t source_size) {
    std::vector<std::vector<Tap>> taps(ENVMAP_SIZE);
    const double scale = static_cast<double>(source_size) / ENVMAP_SIZE;
    for (int32_t o = 0; o < ENVMAP_SIZE; ++o) {
        std::vector<Tap>& list = taps[o];
        if (scale >= 1.0) {
            // Area averaging: the output cell covers [o, o+1) * scale of the
            // source; each source pixel counts by how much of it lies inside.
            const double begin = o * scale;
            const double end = (o + 1) * scale;
            for (int32_t s = static_cast<int32_t>(begin); s < source_size && s < end; ++s) {
                const double covered = std::min<double>(s + 1, end) - std::max<double>(s, begin);
                if (covered > 0) list.push_back({s, static_cast<float>(covered / scale)});
            }
        } else {
            const double centre = (o + 0.5) * scale - 0.5;
            const int32_t s0 = static_cast<int32_t>(std::floor(centre));
            const double t = centre - s0;
            const int32_t a = std::clamp(s0, 0, source_size - 1);
            const int32_t b = std::clamp(s0 + 1, 0, source_size - 1);
            list.push_back({a, static_cast<float>(1.0 - t)});
            list.push_back({b, static_cast<float>(t)});
        }
    }
    return taps;
}

// libimagequant parallelises with OpenMP when it was built with it. On a
// 256 x 256 texture the threads cost more than they save (0.5 s against
// 0.3 s for a whole pack), and on a busy machine spinning OpenMP workers can
// stall a pack for minutes. The result is the same with one thread. The
// OpenMP runtime is looked up rather than linked, since it is only there
// when the library brought it.
void quantise_on_one_thread() {
    using SetThreads = void (*)(int);
    static const auto set_threads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (set_threads != nullptr) set_threads(1);
}

}  // namespace

std::vector<uint8_t> scale_to_texture(const RgbPicture& picture) {
    const auto columns = axis_taps(picture.width);
    const auto rows = axis_taps(picture.height);
    // Rows first: each source row shrinks to 256 columns once.
    std::vector<float> narrow(static_cast<size_t>(picture.height) * ENVMAP_SIZE * 3);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.rgb.data() + static_cast<size_t>(y) * picture.width * 3;
        float* out = narrow.data() + static_cast<size_t>(y) * ENVMAP_SIZE * 3;
        for (int32_t x = 0; x < ENVMAP_SIZE; ++x) {
            float r = 0, g = 0, b = 0;
            for (const Tap& tap : columns[x]) {
                const uint8_t* p = in + static_cast<size_t>(tap.source) * 3;
                r += tap.weight * p[0];
                g += tap.weight * p[1];
                b += tap.weight * p[2];
            }
            out[3 * x] = r;
            out[3 * x + 1] = g;
            out[3 * x + 2] = b;
        }
    }
    std::vector<uint8_t> result(static_cast<size_t>(ENVMAP_SIZE) * ENVMAP_SIZE * 3);
    for (int32_t y = 0; y < ENVMAP_SIZE; ++y) {
        for (int32_t x = 0; x < ENVMAP_SIZE * 3; ++x) {
            float sum = 0;
            for (const Tap& tap : rows[y])
                sum += tap.weight * narrow[static_cast<size_t>(tap.source) * ENVMAP_SIZE * 3 + x];
            result[static_cast<size_t>(y) * ENVMAP_SIZE * 3 + x] =
                static_cast<uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
        }
    }
    return result;
}

bool quantise_texture(const std::vector<uint8_t>& rgb256, bool dither, QuantisedTexture* out, std::string* error) {
    std::vector<uint8_t> rgba(static_cast<size_t>(ENVMAP_SIZE) * ENVMAP_SIZE * 4);
    for (size_t i = 0; i < static_cast<size_t>(ENVMAP_SIZE) * ENVMAP_SIZE; ++i) {
        rgba[4 * i] = rgb256[3 * i];
        rgba[4 * i + 1] = rgb256[3 * i + 1];
        rgba[4 * i + 2] = rgb256[3 * i + 2];
        rgba[4 * i + 3] = 255;
    }
    quantise_on_one_thread();
    liq_attr* attr = liq_attr_create();
    if (attr == nullptr) {
        *error = "cannot start the quantiser";
        return false;
    }
    liq_set_max_colors(attr, ENVMAP_MAX_COLOURS);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), ENVMAP_SIZE, ENVMAP_SIZE, 0);
    liq_result* result = nullptr;
    bool ok = image != nullptr && liq_image_quantize(image, attr, &result) == LIQ_OK;
    if (ok) {
        liq_set_dithering_level(result, dither ? 1.0f : 0.0f);
        ok = liq_write_remapped_image(result, image, out->texture, sizeof out->texture) == LIQ_OK;
    }
    if (ok) {
        const liq_palette* palette = liq_get_palette(result);
        std::memset(out->palette, 0, sizeof out->palette);
        out->colours = static_cast<int32_t>(palette->count);
        for (unsigned i = 0; i < palette->count && i < static_cast<unsigned>(ENVMAP_MAX_COLOURS); ++i) {
            out->palette[3 * i] = palette->entries[i].r;
            out->palette[3 * i + 1] = palette->entries[i].g;
            out->palette[3 * i + 2] = palette->entries[i].b;
        }
    } else {
        *error = "quantisation to 236 colours failed";
    }
    if (result != nullptr) liq_result_destroy(result);
    if (image != nullptr) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}

// The reader takes up to ENV_IMAGE_CAPACITY bytes of image; what is written
// here must fit, or the viewer would refuse every map glint makes.
static_assert(ENV_IMAGE_LAYOUT_SIZE <= ENV_IMAGE_CAPACITY, "the map's image must fit the reader's buffer");
static_assert(sizeof(QuantisedTexture::texture) == ENV_IMAGE_LAYOUT_SIZE - ENV_TEXTURE_OFFSET,
              "the texture fills the image after the palette");

std::vector<uint8_t> build_env_map_image(const QuantisedTexture& quantised) {
    std::vector<uint8_t> image(ENV_IMAGE_LAYOUT_SIZE, 0);
    // Nothing reads the header; it names the file's maker for people
    // looking at the bytes.
    static constexpr char HEADER[] = "Glintvale env.map 1\n";
    std::memcpy(image.data(), HEADER, sizeof HEADER - 1);
    std::memcpy(image.data() + ENV_PALETTE_OFFSET, quantised.palette, sizeof quantised.palette);
    std::memcpy(image.data() + ENV_TEXTURE_OFFSET, quantised.texture, sizeof quantised.texture);
    return image;
}

bool pack_picture(const RgbPicture& picture, bool dither, std::vector<uint8_t>* file, std::string* error) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) {
        *error = "empty picture";
        return false;
    }
    QuantisedTexture quantised;
    if (!quantise_texture(scale_to_texture(picture), dither, &quantised, error)) return false;
    const std::vector<uint8_t> image = build_env_map_image(quantised);
    *file = encode_block_chain(image.data(), image.size());
    return true;
}
