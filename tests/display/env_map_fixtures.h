// Small builders for env.map files and compressed blocks, written from the
// file format itself so the tests do not lean on the compressor under test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/environment_map.h"

using Bytes = std::vector<uint8_t>;

// Items of one compressed block: each is a literal byte or a command with
// its further bytes, grouped sixteen to a control word.
struct BlockBuilder {
    struct Item {
        bool command;
        Bytes bytes;
    };
    std::vector<Item> items;

    BlockBuilder& literal(uint8_t b) {
        items.push_back({false, {b}});
        return *this;
    }
    BlockBuilder& literals(const Bytes& bytes) {
        for (uint8_t b : bytes) literal(b);
        return *this;
    }
    BlockBuilder& command(Bytes bytes) {
        items.push_back({true, std::move(bytes)});
        return *this;
    }
    Bytes build() const {
        Bytes out;
        for (size_t group = 0; group < items.size(); group += 16) {
            uint16_t control = 0;
            for (size_t i = group; i < items.size() && i < group + 16; ++i)
                if (items[i].command) control = static_cast<uint16_t>(control | (0x8000u >> (i - group)));
            out.push_back(static_cast<uint8_t>(control & 0xFF));
            out.push_back(static_cast<uint8_t>(control >> 8));
            for (size_t i = group; i < items.size() && i < group + 16; ++i)
                out.insert(out.end(), items[i].bytes.begin(), items[i].bytes.end());
        }
        return out;
    }
};

inline void append_le32(Bytes* file, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) file->push_back(static_cast<uint8_t>(v >> shift));
}

struct ChainBuilder {
    Bytes file;
    ChainBuilder& stored(const Bytes& bytes) {
        append_le32(&file, -static_cast<int32_t>(bytes.size()));
        file.insert(file.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ChainBuilder& compressed(const Bytes& block) {
        append_le32(&file, static_cast<int32_t>(block.size()));
        file.insert(file.end(), block.begin(), block.end());
        return *this;
    }
    ChainBuilder& length(int32_t value) {
        append_le32(&file, value);
        return *this;
    }
    ChainBuilder& raw(const Bytes& bytes) {
        file.insert(file.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ChainBuilder& end() { return length(0); }
};

// An image whose every byte differs from its neighbours' pattern, so a
// misplaced byte shows.
inline Bytes patterned_image(size_t size = ENV_IMAGE_LAYOUT_SIZE) {
    Bytes image(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        image[i] = static_cast<uint8_t>((state >> 16) ^ (i / 97));
    }
    return image;
}

// CTest runs the cases as parallel processes: each gets files of its own.
inline std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "glint_display_" + std::to_string(getpid()) + "_" + name;
}

// Removes the files at the end of the process that made them (not in the
// children of death tests, which end through exit as well).
struct TempFiles {
    pid_t owner = getpid();
    std::vector<std::string> paths;
    ~TempFiles() {
        if (getpid() != owner) return;
        for (const std::string& path : paths) std::remove(path.c_str());
    }
};
inline TempFiles g_temp_files;

inline std::string write_temp_file(const std::string& name, const Bytes& bytes) {
    const std::string path = temp_path(name);
    g_temp_files.paths.push_back(path);
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Runs the stream reader over bytes held in memory.
inline int read_chain(const Bytes& file) {
    Bytes copy = file;
    if (copy.empty()) copy.push_back(0);  // fmemopen wants a non-empty buffer
    FILE* stream = fmemopen(copy.data(), copy.size(), "rb");
    if (stream == nullptr) return -1;
    if (file.empty()) std::fgetc(stream);
    const int fault = read_environment_map_stream(stream);
    std::fclose(stream);
    return fault;
}

// The palette and texture bytes of g_environment_map, back to back as in
// the image from offset 32.
inline Bytes loaded_map_bytes() {
    Bytes out(768 + 65536);
    std::memcpy(out.data(), g_environment_map.palette, 768);
    std::memcpy(out.data() + 768, g_environment_map.texture, 65536);
    return out;
}

inline Bytes expected_map_bytes(const Bytes& image) {
    Bytes padded = image;
    if (padded.size() < ENV_IMAGE_LAYOUT_SIZE) padded.resize(ENV_IMAGE_LAYOUT_SIZE, 0);
    return Bytes(padded.begin() + 32, padded.begin() + ENV_IMAGE_LAYOUT_SIZE);
}
