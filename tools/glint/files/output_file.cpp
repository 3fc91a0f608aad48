#include "tools/glint/files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/glint/files/folder_of.h"

namespace {

// The temporaries a signal must remove. A handler may only make
// async-signal-safe calls, so the paths live in fixed storage and a slot is
// marked active only after its path is complete (with the signals blocked
// in between).
constexpr int SLOT_COUNT = 4;
struct TemporarySlot {
    volatile sig_atomic_t active;
    // A child made by fork (the fenced importer) inherits the table; only
    // the process that made a temporary removes it.
    pid_t owner;
    char path[PATH_MAX + 32];
};
TemporarySlot g_slots[SLOT_COUNT];

// The signals that end a process by default and that a user or a session
// sends to stop a command; SIGQUIT (Ctrl+\) dumps core as well, which it
// still does once the temporary is gone.
constexpr int CAUGHT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The empty file being written in place, which a signal cuts back to
// empty as a failed write does (-1 when there is none), and its writer.
volatile sig_atomic_t g_in_place_descriptor = -1;
pid_t g_in_place_owner = 0;

void empty_in_place_file() {
    if (g_in_place_descriptor >= 0 && g_in_place_owner == getpid() && ftruncate(g_in_place_descriptor, 0) != 0) {
        // Nothing more can be done from here.
    }
}

extern "C" void remove_temporaries_and_stop(int signal_number) {
    empty_in_place_file();
    const pid_t self = getpid();
    for (TemporarySlot& slot : g_slots) {
        if (slot.active && slot.owner == self) unlink(slot.path);
    }
    // Ends the process by the same signal, so whoever started glint sees
    // what happened to it.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
}

// The core ends the process with exit() on some faults (an env.map it
// refuses), which runs no destructors.
void remove_temporaries_at_exit() {
    empty_in_place_file();
    g_in_place_descriptor = -1;
    const pid_t self = getpid();
    for (TemporarySlot& slot : g_slots) {
        if (slot.active && slot.owner == self) unlink(slot.path);
        slot.active = 0;
    }
}

// A write past the file-size limit (ulimit -f) raises SIGXFSZ, whose
// default ends the process at once: no message, the temporary left behind.
// Once the signal is caught, the write fails with EFBIG instead, and that
// takes the path of every other write error. A handler rather than
// SIG_IGN, so that a program the command starts gets the default back.
extern "C" void note_file_size_limit(int) {}

void catch_file_size_limit() {
    struct sigaction previous;
    if (sigaction(SIGXFSZ, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = note_file_size_limit;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

void install_signal_handlers_once() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(remove_temporaries_at_exit);
    catch_file_size_limit();
    for (int signal_number : CAUGHT_SIGNALS) {
        struct sigaction previous;
        if (sigaction(signal_number, nullptr, &previous) != 0) continue;
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = remove_temporaries_and_stop;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

// Blocks the caught signals for the lifetime of the object, so a slot
// never holds half a path when the handler runs.
struct SignalsBlocked {
    sigset_t previous;
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal_number : CAUGHT_SIGNALS) sigaddset(&set, signal_number);
        sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

int claim_slot(const std::string& path) {
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (!g_slots[i].active && path.size() < sizeof g_slots[i].path) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].owner = getpid();
            g_slots[i].active = 1;
            return i;
        }
    }
    return -1;
}

// The file a write to `path` should replace: symbolic links followed (also
// a dangling one, whose target is then created), the link itself kept.
bool follow_links(const std::string& path, std::string* target) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            *target = current;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), link, sizeof link - 1);
        if (length < 0) return false;
        link[length] = '\0';
        current = link[0] == '/' ? std::string(link) : folder_of(current) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

std::string reason(const std::string& path, const char* what, int error_number) {
    return path + ": " + what + ": " + std::strerror(error_number);
}

// The stdio stream hands its bytes to this, so the first failing write's
// own reason is kept for the message (stdio alone keeps only a flag).
extern "C" ssize_t write_to_descriptor(void* cookie, const char* bytes, size_t size) {
    auto* out = static_cast<OutputFile*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(out->descriptor, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (out->write_errno == 0) out->write_errno = wrote < 0 ? errno : EIO;
            return -1;
        }
        done += static_cast<size_t>(wrote);
    }
    return static_cast<ssize_t>(size);
}

bool attach_stream(OutputFile* out) {
    cookie_io_functions_t functions{};
    functions.write = write_to_descriptor;
    out->stream = fopencookie(out, "w", functions);
    return out->stream != nullptr;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool refuse_input(const std::string& path, const struct stat& output, std::initializer_list<const char*> inputs,
                  std::string* error) {
    for (const char* input : inputs) {
        if (input == nullptr || names_standard_output(input) || std::strcmp(input, "-") == 0) continue;
        struct stat status;
        if (stat(input, &status) == 0 && same_file(status, output)) {
            *error = path + ": is the same file as the input " + input +
                     "; writing it would destroy what is being read (choose another output)";
            return true;
        }
    }
    return false;
}

bool open_direct(OutputFile* out, std::string* error) {
    out->descriptor = open(out->path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out->descriptor < 0) {
        *error = reason(out->path, "cannot write", errno);
        return false;
    }
    if (!attach_stream(out)) {
        *error = reason(out->path, "cannot write", errno);
        close(out->descriptor);
        out->descriptor = -1;
        return false;
    }
    return true;
}

// An empty regular file with no other name is written into itself: a
// thumbnailer creates it, keeps it open and reads the picture back through
// its own descriptor, which a rename over the name would leave reading the
// old, empty file. Nothing is lost if the write fails: the file is cut back
// to empty. False (nothing opened) when the file is not such a file by the
// time it is open, so the caller replaces it as any other.
//
// Only one writer at a time writes a file in place: each holds an
// exclusive lock on it from the check that it is empty until it is synced
// and closed. A second writer (another glint started on the same empty
// file) finds the lock taken, or the file no longer empty once the first
// let go, and replaces the file instead. Without the lock both would write
// into the one file, and the cut-back of the one that failed would empty
// what the other had finished.
bool open_in_place(OutputFile* out, const struct stat& named) {
    const int descriptor = open(out->path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat opened;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0 || fstat(descriptor, &opened) != 0 || !same_file(opened, named) ||
        !S_ISREG(opened.st_mode) || opened.st_size != 0 || opened.st_nlink != 1) {
        close(descriptor);
        return false;
    }
    install_signal_handlers_once();
    {
        SignalsBlocked blocked;
        out->descriptor = descriptor;
        out->in_place = true;
        g_in_place_owner = getpid();
        g_in_place_descriptor = descriptor;
    }
    if (!attach_stream(out)) {
        g_in_place_descriptor = -1;
        close(descriptor);
        out->descriptor = -1;
        out->in_place = false;
        return false;
    }
    return true;
}

bool open_temporary(OutputFile* out, const struct stat* existing, std::string* error) {
    if (!follow_links(out->path, &out->destination)) {
        *error = reason(out->path, "cannot write", errno);
        return false;
    }
    const std::string folder = folder_of(out->destination);
    std::string temporary = folder + "/.glint-XXXXXX";
    {
        SignalsBlocked blocked;
        out->descriptor = mkostemp(temporary.data(), O_CLOEXEC);
        if (out->descriptor < 0) {
            const int failure = errno;
            *error = reason(out->path, "cannot write", failure);
            // The file itself may be writable: say what is in the way.
            if (failure == EACCES && existing != nullptr)
                *error += " (the new file is made in " + folder + " and renamed over the old one)";
            return false;
        }
        out->temporary = temporary;
        out->slot = claim_slot(temporary);
    }
    // mkostemp makes the file private; give it what the old file had, or
    // what a plain create would give a new one.
    if (existing != nullptr) {
        if (fchown(out->descriptor, existing->st_uid, existing->st_gid) != 0) {
            // Only the owner's group or root may change it; the file is then
            // the writer's, as with any new file.
        }
        fchmod(out->descriptor, existing->st_mode & 0777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(out->descriptor, 0666 & ~mask);
    }
    if (!attach_stream(out)) {
        *error = reason(out->path, "cannot write", errno);
        discard_output(out);
        return false;
    }
    return true;
}

}  // namespace

OutputFile::~OutputFile() { discard_output(this); }

bool names_standard_output(const char* path) {
    return path != nullptr && (std::strcmp(path, "-") == 0 || std::strcmp(path, "/dev/stdout") == 0);
}

bool open_output(OutputFile* out, const char* path, std::initializer_list<const char*> inputs, std::string* error) {
    discard_output(out);
    // Every output, also one written in place, meets the file-size limit.
    install_signal_handlers_once();
    out->path = path;
    out->write_errno = 0;
    if (names_standard_output(path)) {
        // What the command printed before comes first.
        std::fflush(stdout);
        out->to_stdout = true;
        out->descriptor = STDOUT_FILENO;
        if (!attach_stream(out)) {
            *error = reason(out->path, "cannot write", errno);
            out->descriptor = -1;
            return false;
        }
        return true;
    }
    struct stat status;
    if (stat(path, &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            *error = std::string(path) + ": is a folder; name a file to write";
            return false;
        }
        if (!S_ISREG(status.st_mode)) return open_direct(out, error);
        if (refuse_input(out->path, status, inputs, error)) return false;
        // The rename would replace a file the user may not write; refuse it
        // as opening it would be refused.
        if (access(path, W_OK) != 0) {
            *error = reason(out->path, "cannot write", errno);
            return false;
        }
        if (status.st_size == 0 && status.st_nlink == 1 && open_in_place(out, status)) return true;
        return open_temporary(out, &status, error);
    }
    if (errno != ENOENT) {
        *error = reason(out->path, "cannot write", errno);
        return false;
    }
    return open_temporary(out, nullptr, error);
}

bool output_differs_from_inputs(const char* path, std::initializer_list<const char*> inputs, std::string* error) {
    struct stat status;
    if (names_standard_output(path) || stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return true;
    return !refuse_input(path, status, inputs, error);
}

bool commit_output(OutputFile* out, std::string* error) {
    if (out->stream == nullptr) {
        *error = out->path + ": cannot write: not open";
        return false;
    }
    const bool flushed = std::fflush(out->stream) == 0 && std::ferror(out->stream) == 0;
    std::fclose(out->stream);
    out->stream = nullptr;
    int failure = flushed ? 0 : (out->write_errno != 0 ? out->write_errno : EIO);
    if (out->in_place) {
        if (failure == 0 && fsync(out->descriptor) != 0) failure = errno;
        if (failure != 0) {
            *error = reason(out->path, "cannot write", failure);
            discard_output(out);
            return false;
        }
        {
            SignalsBlocked blocked;
            out->in_place = false;
            g_in_place_descriptor = -1;
        }
        if (close(out->descriptor) != 0) failure = errno;
        out->descriptor = -1;
        if (failure != 0) {
            *error = reason(out->path, "cannot write", failure);
            return false;
        }
        return true;
    }
    if (out->temporary.empty()) {
        // Standard output, a device or a FIFO: written in place.
        if (!out->to_stdout && out->descriptor >= 0 && close(out->descriptor) != 0 && failure == 0) failure = errno;
        out->descriptor = -1;
        if (failure != 0) {
            *error = reason(out->path, "cannot write", failure);
            return false;
        }
        return true;
    }
    if (failure == 0 && fsync(out->descriptor) != 0) failure = errno;
    if (close(out->descriptor) != 0 && failure == 0) failure = errno;
    out->descriptor = -1;
    if (failure == 0 && std::rename(out->temporary.c_str(), out->destination.c_str()) != 0) failure = errno;
    if (failure != 0) {
        *error = reason(out->path, "cannot write", failure);
        discard_output(out);
        return false;
    }
    {
        SignalsBlocked blocked;
        if (out->slot >= 0) g_slots[out->slot].active = 0;
        out->slot = -1;
        out->temporary.clear();
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(folder_of(out->destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

void discard_output(OutputFile* out) {
    if (out->stream != nullptr) {
        std::fclose(out->stream);
        out->stream = nullptr;
    }
    // A file written in place goes back to the empty file it was.
    if (out->in_place && out->descriptor >= 0 && ftruncate(out->descriptor, 0) != 0) {
        // Nothing more can be done for it; the failure was reported.
    }
    if (out->in_place) {
        SignalsBlocked blocked;
        out->in_place = false;
        g_in_place_descriptor = -1;
    }
    if (out->descriptor >= 0 && !out->to_stdout) close(out->descriptor);
    out->descriptor = -1;
    out->to_stdout = false;
    if (!out->temporary.empty()) {
        SignalsBlocked blocked;
        unlink(out->temporary.c_str());
        if (out->slot >= 0) g_slots[out->slot].active = 0;
        out->slot = -1;
        out->temporary.clear();
    }
}

FILE* report_stream(const OutputFile& out) { return out.to_stdout ? stderr : stdout; }

FILE* report_stream_for(const char* path) { return names_standard_output(path) ? stderr : stdout; }

bool write_output_file(const char* path, std::initializer_list<const char*> inputs, const void* bytes, size_t size,
                       std::string* error) {
    OutputFile out;
    if (!open_output(&out, path, inputs, error)) return false;
    std::fwrite(bytes, 1, size, out.stream);
    return commit_output(&out, error);
}
