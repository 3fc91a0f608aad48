#include "tools/glint/convert/convert_io_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <assimp/IOStream.hpp>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/glint/files/folder_of.h"

namespace {

// A file opened for reading, read with pread from a position of its own
// (or bytes held in memory in its place, with no descriptor). Importers
// end a stream through Close or by deleting it; either way it leaves its
// IO system's list.
class FileStream : public Assimp::IOStream {
public:
    FileStream(ConfinedIOSystem* owner, ConfinedIOSystem::ReadExtent* extent, int descriptor, uint64_t size,
               const std::string* memory = nullptr)
        : owner_(owner), extent_(extent), descriptor_(descriptor), size_(size), memory_(memory) {
        owner_->stream_opened(this);
    }
    ~FileStream() override {
        owner_->stream_closed(this);
        if (descriptor_ >= 0) close(descriptor_);
    }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Like fread: the number of whole items read.
    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        if (count > SIZE_MAX / size) return 0;
        const size_t wanted = size * count;
        size_t done = 0;
        if (memory_ != nullptr) {
            done = static_cast<size_t>(std::min<uint64_t>(wanted, size_ - position_));
            std::memcpy(buffer, memory_->data() + position_, done);
            position_ += done;
            owner_->note_read(extent_, position_);
            return done / size;
        }
        while (done < wanted && position_ < size_) {
            // In pieces, so the time a long read earns is given while it
            // goes on, not only once it is done.
            const size_t piece = std::min(wanted - done, READ_PIECE_BYTES);
            const ssize_t got =
                pread(descriptor_, static_cast<char*>(buffer) + done, piece, static_cast<off_t>(position_));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
            position_ += static_cast<uint64_t>(got);
            owner_->note_read(extent_, position_);
        }
        return done / size;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        uint64_t base = 0;
        if (origin == aiOrigin_CUR) base = position_;
        if (origin == aiOrigin_END) base = size_;
        // Offsets are unsigned; assimp passes a step back from the current
        // position or the end as its two's complement, as fseek would take it.
        const uint64_t target = base + static_cast<uint64_t>(offset);
        if (target > size_) return aiReturn_FAILURE;
        position_ = target;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return static_cast<size_t>(position_); }
    size_t FileSize() const override { return static_cast<size_t>(size_); }
    void Flush() override {}

private:
    static constexpr size_t READ_PIECE_BYTES = size_t{16} << 20;

    ConfinedIOSystem* owner_;
    ConfinedIOSystem::ReadExtent* extent_;
    int descriptor_;
    uint64_t size_;
    const std::string* memory_;
    uint64_t position_ = 0;
};

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

bool inside(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

ConfinedIOSystem::ConfinedIOSystem(const char* model_path, uint64_t max_file_bytes,
                                   void (*opened)(const std::string& path, uint64_t size), void (*read)(uint64_t total))
    : model_path_(model_path),
      folder_(resolved(folder_of(model_path))),
      max_file_bytes_(max_file_bytes),
      opened_(opened),
      read_(read) {}

void ConfinedIOSystem::note_read(ReadExtent* extent, uint64_t position) {
    const uint64_t counted = std::min(position, extent->stored);
    if (counted <= extent->counted) return;
    bytes_read_ += counted - extent->counted;
    extent->counted = counted;
    if (read_ != nullptr) read_(bytes_read_);
}

ConfinedIOSystem::~ConfinedIOSystem() {
    // Each deletion takes its stream off the list.
    while (!open_streams_.empty()) delete *open_streams_.begin();
}

std::string ConfinedIOSystem::permitted_path(const char* file, std::string* why) const {
    // The model itself is what the user named, wherever it lies.
    if (model_path_ == file) return model_path_;
    const std::string path = resolved(file);
    if (path.empty()) {
        *why = std::strerror(errno);
        return "";
    }
    // Resolving every link and "..", then comparing with the model's own
    // resolved folder, refuses absolute paths and steps out of the folder
    // alike, and a link inside the folder that points out of it.
    if (folder_.empty() || !inside(path, folder_)) {
        *why = "it lies outside the model's folder";
        return "";
    }
    return path;
}

void ConfinedIOSystem::note_refusal(const char* file, const std::string& why) const {
    if (refusal_.empty()) refusal_ = std::string("will not open ") + file + ": " + why;
}

bool ConfinedIOSystem::Exists(const char* file) const {
    if (file == nullptr) return false;
    std::string why;
    const std::string path = permitted_path(file, &why);
    if (path.empty()) {
        if (why != std::strerror(ENOENT)) note_refusal(file, why);
        return false;
    }
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return false;
    if (!S_ISREG(status.st_mode)) note_refusal(file, "not a regular file");
    return S_ISREG(status.st_mode);
}

Assimp::IOStream* ConfinedIOSystem::Open(const char* file, const char* mode) {
    if (file == nullptr) return nullptr;
    // Reading only: an importer has nothing to write.
    if (mode != nullptr && std::strpbrk(mode, "wa+") != nullptr) {
        note_refusal(file, "an importer asked to write it");
        return nullptr;
    }
    std::string why;
    const std::string path = permitted_path(file, &why);
    if (path.empty()) {
        // A file that is simply missing is for the importer to report (it
        // often looks for optional companions); only a refusal is noted.
        if (why != std::strerror(ENOENT)) note_refusal(file, why);
        return nullptr;
    }
    // O_NONBLOCK so that a FIFO or a device cannot hold the open; what is
    // not a regular file is then refused on its status.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        if (errno != ENOENT) note_refusal(file, std::strerror(errno));
        return nullptr;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        note_refusal(file, "not a regular file");
        return nullptr;
    }
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    if (size > max_file_bytes_) {
        close(descriptor);
        note_refusal(file, "larger than the import may take in memory");
        return nullptr;
    }
    // Named once, however often the importer opens it again.
    if (std::find(opened_files_.begin(), opened_files_.end(), path) == opened_files_.end()) {
        opened_files_.push_back(path);
        if (opened_ != nullptr) opened_(path, size);
    }
    ReadExtent* const extent = &read_extents_[path];
    if (model_replaced_ && path == model_path_) {
        close(descriptor);
        // glint's own reading of the model, all of it stored in memory.
        extent->stored = model_content_.size();
        return new FileStream(this, extent, -1, model_content_.size(), &model_content_);
    }
    extent->stored = std::min(size, static_cast<uint64_t>(status.st_blocks) * 512);
    return new FileStream(this, extent, descriptor, size);
}

void ConfinedIOSystem::Close(Assimp::IOStream* stream) { delete stream; }
