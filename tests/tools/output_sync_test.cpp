// The order in which the writer hands a replaced file to the disk: every
// byte written into the temporary, the temporary synced, and only then the
// rename that puts it in place. A crash after a rename of unsynced data can
// leave an empty file where the old one was, and no file system fault a test
// can cause shows that; so this executable stands in front of the C
// library's write, fsync, fdatasync and rename and records each call by the
// file it touches.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/tool_support.h"
#include "tools/glint/files/output_file.h"

namespace {

namespace fs = std::filesystem;

struct Call {
    enum Kind { write, sync, rename } kind;
    ino_t file;         // the file written or synced; for a rename, the file renamed
    std::string where;  // a rename's new name
};

bool g_recording = false;
std::vector<Call> g_calls;

ino_t inode_of_descriptor(int descriptor) {
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) ? status.st_ino : 0;
}

void record(Call::Kind kind, ino_t file, std::string where = {}) {
    if (!g_recording || file == 0) return;
    g_recording = false;  // the vector's own allocation writes nothing, but stay safe
    g_calls.push_back({kind, file, std::move(where)});
    g_recording = true;
}

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, size_t size) {
    static const auto real = next_definition<ssize_t (*)(int, const void*, size_t)>("write");
    record(Call::write, inode_of_descriptor(descriptor));
    return real(descriptor, bytes, size);
}

extern "C" int fsync(int descriptor) {
    static const auto real = next_definition<int (*)(int)>("fsync");
    record(Call::sync, inode_of_descriptor(descriptor));
    return real(descriptor);
}

extern "C" int fdatasync(int descriptor) {
    static const auto real = next_definition<int (*)(int)>("fdatasync");
    record(Call::sync, inode_of_descriptor(descriptor));
    return real(descriptor);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = next_definition<int (*)(const char*, const char*)>("rename");
    struct stat status;
    if (stat(from, &status) == 0) record(Call::rename, status.st_ino, fs::path(to).filename().string());
    return real(from, to);
}

namespace {

// The calls of one write through output_file, the old file at `path`
// (empty: none).
std::vector<Call> calls_writing(const fs::path& path, const std::string& old_bytes, size_t size) {
    if (!old_bytes.empty()) tool_support::write_file(path, old_bytes);
    const std::string bytes(size, 'x');
    std::string error;
    g_calls.clear();
    g_recording = true;
    const bool written = write_output_file(path.c_str(), {}, bytes.data(), bytes.size(), &error);
    g_recording = false;
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(tool_support::read_file(path), bytes);
    return g_calls;
}

TEST(OutputSync, TheTemporaryIsSyncedAfterItsLastWriteAndBeforeTheRename) {
    const fs::path folder = tool_support::scratch_folder("sync");
    struct Case {
        const char* name;
        std::string old_bytes;
        size_t size;
    };
    // A new file and a replaced one; a size past stdio's buffer, so the
    // data goes out in several writes.
    for (const Case& c : {Case{"new.bin", "", 100}, Case{"old.bin", "the old file\n", 300000}}) {
        const std::vector<Call> calls = calls_writing(folder / c.name, c.old_bytes, c.size);
        size_t rename_at = calls.size();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].kind == Call::rename && calls[i].where == c.name) rename_at = i;
        ASSERT_LT(rename_at, calls.size()) << c.name << ": no rename into place";
        const ino_t temporary = calls[rename_at].file;
        size_t last_write = calls.size();
        size_t last_sync = calls.size();
        for (size_t i = 0; i < rename_at; ++i) {
            if (calls[i].file != temporary) continue;
            if (calls[i].kind == Call::write) last_write = i;
            if (calls[i].kind == Call::sync) last_sync = i;
        }
        ASSERT_LT(last_write, rename_at) << c.name << ": nothing written into the temporary";
        ASSERT_LT(last_sync, rename_at) << c.name << ": the temporary is not synced before the rename";
        EXPECT_GT(last_sync, last_write) << c.name << ": a write follows the last sync";
        for (size_t i = rename_at + 1; i < calls.size(); ++i)
            EXPECT_FALSE(calls[i].kind == Call::write && calls[i].file == temporary) << c.name;
    }
}

// An empty file (a thumbnailer's) is written in place, with no temporary
// to rename: the file itself is synced after its last write, before the
// writer reports it written and stops cutting it back on a signal.
TEST(OutputSync, AFileWrittenInPlaceIsSyncedAfterItsLastWrite) {
    const fs::path path = tool_support::scratch_folder("sync_in_place") / "empty.png";
    tool_support::write_file(path, "");
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::vector<Call> calls = calls_writing(path, "", 300000);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino) << "not written in place";
    size_t last_write = calls.size();
    size_t last_sync = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_NE(calls[i].kind, Call::rename) << calls[i].where;
        if (calls[i].file != before.st_ino) continue;
        if (calls[i].kind == Call::write) last_write = i;
        if (calls[i].kind == Call::sync) last_sync = i;
    }
    ASSERT_LT(last_write, calls.size()) << "nothing written into the file";
    ASSERT_LT(last_sync, calls.size()) << "the file is never synced";
    EXPECT_GT(last_sync, last_write) << "a write follows the last sync";
}

}  // namespace
