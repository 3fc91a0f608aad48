// The files assimp may open while it reads a model: the model itself and
// regular files inside the model's own folder, nothing else. A model names
// its companions (materials, buffers, textures) by paths of its own
// choosing; a damaged or hostile one could otherwise have glint read any
// file the user can (and hand its bytes on as vertices), or block forever
// on a FIFO or a device.
#pragma once

#include <assimp/IOSystem.hpp>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class ConfinedIOSystem : public Assimp::IOSystem {
public:
    // max_file_bytes: the largest file it opens (assimp reads most files
    // whole, so a larger one could not be imported within the memory the
    // import may use anyway).
    // opened, when set, hears of every file opened, with its size; read of
    // the bytes read in all whenever that grows: each file counted as far
    // as the importer has read into it (again from the start is not more)
    // and no further than it is stored on the disk, the model's own bytes
    // included.
    ConfinedIOSystem(const char* model_path, uint64_t max_file_bytes,
                     void (*opened)(const std::string& path, uint64_t size) = nullptr,
                     void (*read)(uint64_t total) = nullptr);
    // Closes what the importer left open.
    ~ConfinedIOSystem() override;
    ConfinedIOSystem(const ConfinedIOSystem&) = delete;
    ConfinedIOSystem& operator=(const ConfinedIOSystem&) = delete;

    bool Exists(const char* file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;

    // The first file it would not open and why ("" when none): assimp's
    // own message says only that it could not open it.
    const std::string& refusal() const { return refusal_; }

    // Every file opened so far, once each, as opened (the model as named).
    const std::vector<std::string>& opened_files() const { return opened_files_; }

    // Serves `bytes` in place of the model file's own content (a reading
    // of it made easier for the importer); companions come from disk.
    void replace_model_content(std::string bytes) {
        model_content_ = std::move(bytes);
        model_replaced_ = true;
    }

    // Streams register here while they live. The glTF reader throws past
    // a buffer it opened when the buffer is shorter than the file says,
    // and never closes it; the IO system lives as long as the importer and
    // closes such a stream (and its descriptor) when it goes.
    void stream_opened(Assimp::IOStream* stream) { open_streams_.insert(stream); }
    void stream_closed(Assimp::IOStream* stream) { open_streams_.erase(stream); }

    // How much of one file counts as read: as far as the importer has read
    // into it, up to the bytes it holds on the disk (a sparse file's holes
    // read as zeros that no disk gave).
    struct ReadExtent {
        uint64_t counted = 0;
        uint64_t stored = 0;
    };
    // A stream has read up to `position` of the file of `extent`.
    void note_read(ReadExtent* extent, uint64_t position);

private:
    // The path to open when file may be opened; otherwise "" with the
    // reason in *why.
    std::string permitted_path(const char* file, std::string* why) const;
    void note_refusal(const char* file, const std::string& why) const;

    std::string model_path_;
    std::string folder_;  // the model's folder with every link resolved, or "" when it cannot be
    uint64_t max_file_bytes_;
    mutable std::string refusal_;  // Exists is const, and refuses too
    std::unordered_set<Assimp::IOStream*> open_streams_;
    void (*opened_)(const std::string& path, uint64_t size);
    void (*read_)(uint64_t total);
    std::vector<std::string> opened_files_;
    std::unordered_map<std::string, ReadExtent> read_extents_;  // by path
    uint64_t bytes_read_ = 0;
    std::string model_content_;
    bool model_replaced_ = false;
};
