#include "tools/glint/convert/convert_fence.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "tools/glint/cli/cli.h"

#if defined(__SANITIZE_ADDRESS__)
#define GLINT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINT_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef GLINT_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

// The child's records on the pipe, in the machine's own byte order (both
// ends are the same program): a tag byte, then
//   'P' progress: int32 percent, uint32 length, the stage's text
//   'M' mesh: uint32 length, the name, uint64 vertex count V, uint64 index
//       count I, 3 V floats, I uint32 indices
//   'F' a file opened: uint64 size, uint32 length, its path
//   'R' the importer has read more: uint64 bytes read in all (sent when the
//       time that earns grows)
//   'S' summary: int64 faces skipped
//   'E' load_model failed: uint32 length, the reason
//   'L' the memory limit was reached
//   'D' done: every mesh was sent
// Every count is checked against the limits before anything is allocated
// for it, so a child that goes wrong cannot make the parent go wrong too.

namespace {

constexpr uint32_t MAX_TEXT = 1 << 16;
constexpr int STACK_MB = 64;
// How often the parent looks at the child's resident size.
constexpr int WATCH_MILLISECONDS = 100;

// Descriptors 0 to 2 are the standard streams, which the child points at
// /dev/null; a pipe end there would be lost with them.
constexpr int FIRST_FREE_DESCRIPTOR = 3;

}  // namespace

int64_t import_seconds_for(uint64_t bytes) {
    const uint64_t megabytes = (bytes >> 20) + ((bytes & ((uint64_t{1} << 20) - 1)) != 0 ? 1 : 0);
    const uint64_t earned = megabytes * IMPORT_SECONDS_PER_MB;
    const uint64_t room = IMPORT_CEILING_SECONDS - IMPORT_BASE_SECONDS;
    return IMPORT_BASE_SECONDS + static_cast<int64_t>(std::min(earned, room));
}

namespace {

// ---------------------------------------------------------------------------
// The child

int child_pipe = -1;
// When the time goes by what is read: the processor time allowed so far.
bool child_time_scales = false;
int64_t child_seconds = 0;

bool write_all(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(child_pipe, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

template <typename T>
bool write_value(T value) {
    return write_all(&value, sizeof value);
}

bool write_text(const std::string& text) {
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), MAX_TEXT));
    return write_value(length) && write_all(text.data(), length);
}

void forward_progress(void*, const char* stage, int percent) {
    write_value('P');
    write_value(static_cast<int32_t>(percent));
    write_text(stage);
}

// operator new found no memory: the limit was reached. Only a write and an
// exit, nothing that could want memory itself.
[[noreturn]] void out_of_memory() {
    const char tag = 'L';
    [[maybe_unused]] const ssize_t ignored = write(child_pipe, &tag, 1);
    _exit(3);
}

void set_limit(int resource, rlim_t soft, rlim_t hard) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0) return;
    // An unprivileged process cannot raise its hard limit: stay within it.
    if (limit.rlim_max != RLIM_INFINITY) {
        hard = std::min(hard, limit.rlim_max);
        soft = std::min(soft, hard);
    }
    limit.rlim_cur = soft;
    limit.rlim_max = hard;
    setrlimit(resource, &limit);
}

void raise_processor_limit(int64_t seconds) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_CPU, &limit) != 0) return;
    const rlim_t soft = static_cast<rlim_t>(seconds) + 1;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? soft : std::min(soft, limit.rlim_max);
    setrlimit(RLIMIT_CPU, &limit);
}

// Every file the importer opens is named to the parent (it must not be
// overwritten).
void report_opened_file(const std::string& path, uint64_t size) {
    write_value('F');
    write_value(size);
    write_text(path);
}

// What the importer has read adds to the time allowed, on both sides: one
// record each time it earns another second, so at most the ceiling's worth.
void report_bytes_read(uint64_t total) {
    if (!child_time_scales) return;
    const int64_t seconds = import_seconds_for(total);
    if (seconds <= child_seconds) return;
    child_seconds = seconds;
    raise_processor_limit(seconds);
    write_value('R');
    write_value(total);
}

#ifndef GLINT_ADDRESS_SANITIZER
// A crash with the address space all but used up is the memory limit's
// doing: a stack that could not grow, or a library that used memory it
// never got. With room left it is a crash of the reader's own.
alignas(16) char signal_stack[64 * 1024];

// Free address space below which a crash counts as the memory limit's.
constexpr size_t MEMORY_PROBE_BYTES = size_t{1} << 20;

void crash_at_memory_limit(int) {
    void* const probe = mmap(nullptr, MEMORY_PROBE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) out_of_memory();
    munmap(probe, MEMORY_PROBE_BYTES);
    // The handler was reset on entry: the fault, repeated on return, now
    // ends the child with its own signal.
}

void classify_crashes() {
    stack_t alternate = {};
    alternate.ss_sp = signal_stack;
    alternate.ss_size = sizeof signal_stack;
    if (sigaltstack(&alternate, nullptr) != 0) return;
    struct sigaction action = {};
    action.sa_handler = crash_at_memory_limit;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}
#endif

void fence_in(const ImportLimits& limits) {
    // Gone with the parent, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent's handlers (a cleanup on Ctrl-C, a fuzzer's crash report)
    // are not the child's business: it dies of what it meets.
    for (const int signal_number :
         {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGXCPU, SIGALRM}) {
        signal(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef GLINT_ADDRESS_SANITIZER
    __sanitizer_set_death_callback(nullptr);
#endif

    set_limit(RLIMIT_CORE, 0, 0);
    // The parent's clock normally ends it first; the processor limit holds
    // even if the parent is stopped. Time that goes by what is read is
    // raised as the importer reads, so only the soft limit is set then.
    child_time_scales = limits.seconds == 0;
    if (child_time_scales) {
        child_seconds = import_seconds_for(0);
        set_limit(RLIMIT_CPU, static_cast<rlim_t>(child_seconds) + 1, RLIM_INFINITY);
    } else {
        const rlim_t seconds = static_cast<rlim_t>(limits.seconds);
        set_limit(RLIMIT_CPU, seconds + 1, seconds + 2);
    }
    const rlim_t stack = static_cast<rlim_t>(STACK_MB) << 20;
    set_limit(RLIMIT_STACK, stack, RLIM_INFINITY);
#ifndef GLINT_ADDRESS_SANITIZER
    // AddressSanitizer reserves terabytes of address space up front; there
    // the parent watches the resident size instead.
    const rlim_t memory = static_cast<rlim_t>(limits.memory_mb) << 20;
    set_limit(RLIMIT_AS, memory, memory);
#endif
    std::set_new_handler(out_of_memory);
#ifndef GLINT_ADDRESS_SANITIZER
    classify_crashes();
#endif
    // The library's own messages (a failed assertion, warnings) mean
    // nothing to a user; the parent says what happened.
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
    }
}

bool send_model(const SourceModel& model) {
    for (const SourceMesh& mesh : model.meshes) {
        const uint64_t vertices = mesh.positions.size() / 3;
        if (!write_value('M') || !write_text(mesh.name) || !write_value(vertices) ||
            !write_value(static_cast<uint64_t>(mesh.indices.size())) ||
            !write_all(mesh.positions.data(), vertices * 3 * sizeof(float)) ||
            !write_all(mesh.indices.data(), mesh.indices.size() * sizeof(uint32_t))) {
            return false;
        }
    }
    return write_value('S') && write_value(model.skipped_faces);
}

[[noreturn]] void run_child(const char* path, UpAxis up, const ImportLimits& limits, bool show_progress) {
    fence_in(limits);
    ProgressLine progress;
    progress.enabled = show_progress;
    progress.forward = forward_progress;
    SourceModel model;
    std::string error;
    bool loaded = false;
    try {
        loaded = load_model(path, up, &model, &error, &progress, static_cast<uint64_t>(limits.memory_mb) << 20,
                            report_opened_file, report_bytes_read);
    } catch (const std::bad_alloc&) {
        out_of_memory();
    } catch (const std::exception& exception) {
        error = std::string("cannot read the model: ") + exception.what();
    }
    const bool sent = loaded ? send_model(model) : write_value('E') && write_text(error);
    if (!sent || !write_value('D')) _exit(4);
    _exit(0);
}

// ---------------------------------------------------------------------------
// The parent

enum class Outcome { done, failed, out_of_memory, timed_out, ended, malformed };

// 0 when it cannot be read.
uint64_t resident_bytes(pid_t process) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(process));
    FILE* statm = std::fopen(name, "r");
    if (statm == nullptr) return 0;
    unsigned long long size = 0, resident = 0;
    const bool read = std::fscanf(statm, "%llu %llu", &size, &resident) == 2;
    std::fclose(statm);
    return read ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

struct ChildReader {
    int descriptor;
    pid_t child;
    std::chrono::steady_clock::time_point deadline;
    uint64_t memory_bytes;
    bool watch_resident;
    std::chrono::steady_clock::time_point next_watch;
    Outcome stop = Outcome::done;

    uint64_t resident_at_start;

    // When the time goes by what is read: the start and the bytes the
    // importer has read so far, the model's own included.
    bool time_scales = false;
    std::chrono::steady_clock::time_point start;
    uint64_t bytes_read = 0;

    void importer_read(uint64_t total) {
        if (!time_scales || total <= bytes_read) return;
        bytes_read = total;
        deadline = start + std::chrono::seconds(import_seconds_for(bytes_read));
    }

    // The child starts with the parent's pages mapped (a fuzzer's corpus,
    // the sanitizers' own records): only what it adds counts.
    bool resident_over_limit() { return resident_bytes(child) > resident_at_start + memory_bytes; }

    // Exactly size bytes, or false with stop saying why not.
    bool read_exact(void* buffer, size_t size) {
        char* bytes = static_cast<char*>(buffer);
        while (size > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                stop = Outcome::timed_out;
                return false;
            }
            if (watch_resident && now >= next_watch) {
                next_watch = now + std::chrono::milliseconds(WATCH_MILLISECONDS);
                if (resident_over_limit()) {
                    stop = Outcome::out_of_memory;
                    return false;
                }
            }
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            if (watch_resident) wait = std::min<long long>(wait, WATCH_MILLISECONDS);
            struct pollfd ready = {descriptor, POLLIN, 0};
            const int polled = poll(&ready, 1, static_cast<int>(wait));
            if (polled < 0 && errno != EINTR) {
                stop = Outcome::ended;
                return false;
            }
            if (polled <= 0) continue;
            const ssize_t got = read(descriptor, bytes, size);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                stop = Outcome::ended;
                return false;
            }
            bytes += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    template <typename T>
    bool read_value(T* value) {
        return read_exact(value, sizeof *value);
    }

    bool read_text(std::string* text) {
        uint32_t length = 0;
        if (!read_value(&length)) return false;
        if (length > MAX_TEXT) {
            stop = Outcome::malformed;
            return false;
        }
        text->resize(length);
        return read_exact(text->data(), length);
    }
};

// One 'M' record, checked as it comes: counts within the limits and the
// memory the child could have held, every index naming a vertex.
bool read_mesh(ChildReader* reader, SourceModel* model, uint64_t* bytes_received) {
    SourceMesh mesh;
    uint64_t vertices = 0, indices = 0;
    if (!reader->read_text(&mesh.name) || !reader->read_value(&vertices) || !reader->read_value(&indices)) {
        return false;
    }
    if (vertices > static_cast<uint64_t>(MAX_PLACED_VERTICES) || indices % 3 != 0 ||
        indices / 3 > static_cast<uint64_t>(MAX_PLACED_TRIANGLES) ||
        model->vertex_count + static_cast<int64_t>(vertices) > MAX_PLACED_VERTICES ||
        model->triangle_count + static_cast<int64_t>(indices / 3) > MAX_PLACED_TRIANGLES) {
        reader->stop = Outcome::malformed;
        return false;
    }
    const uint64_t bytes = vertices * 3 * sizeof(float) + indices * sizeof(uint32_t);
    if (*bytes_received + bytes > reader->memory_bytes) {
        reader->stop = Outcome::malformed;
        return false;
    }
    *bytes_received += bytes;
    mesh.positions.resize(vertices * 3);
    mesh.indices.resize(indices);
    if (!reader->read_exact(mesh.positions.data(), vertices * 3 * sizeof(float)) ||
        !reader->read_exact(mesh.indices.data(), indices * sizeof(uint32_t))) {
        return false;
    }
    for (const uint32_t index : mesh.indices) {
        if (index >= vertices) {
            reader->stop = Outcome::malformed;
            return false;
        }
    }
    model->vertex_count += static_cast<int64_t>(vertices);
    model->triangle_count += static_cast<int64_t>(indices / 3);
    model->meshes.push_back(std::move(mesh));
    return true;
}

// Reads the child's records up to its last, 'D' (after a mesh or a failure
// the child still writes; closing the pipe early would kill it with
// SIGPIPE), or until something stops it.
Outcome read_records(ChildReader* reader, SourceModel* model, std::string* error, ProgressLine* progress) {
    uint64_t bytes_received = 0;
    bool failed = false;
    for (;;) {
        char tag = 0;
        if (!reader->read_value(&tag)) return reader->stop;
        switch (tag) {
            case 'P': {
                int32_t percent = 0;
                std::string stage;
                if (!reader->read_value(&percent) || !reader->read_text(&stage)) return reader->stop;
                if (progress != nullptr) progress_update(progress, stage.c_str(), percent < 0 ? -1 : percent);
                break;
            }
            case 'M':
                if (!read_mesh(reader, model, &bytes_received)) return reader->stop;
                break;
            case 'F': {
                uint64_t size = 0;
                std::string opened;
                if (!reader->read_value(&size) || !reader->read_text(&opened)) return reader->stop;
                if (std::find(model->opened_files.begin(), model->opened_files.end(), opened) ==
                    model->opened_files.end()) {
                    model->opened_files.push_back(opened);
                }
                break;
            }
            case 'R': {
                uint64_t total = 0;
                if (!reader->read_value(&total)) return reader->stop;
                reader->importer_read(total);
                break;
            }
            case 'S':
                if (!reader->read_value(&model->skipped_faces)) return reader->stop;
                break;
            case 'E':
                if (!reader->read_text(error)) return reader->stop;
                failed = true;
                break;
            case 'L': return Outcome::out_of_memory;
            case 'D': return failed ? Outcome::failed : Outcome::done;
            default: return Outcome::malformed;
        }
    }
}

std::string damaged(const std::string& why) { return "the file looks damaged: " + why; }

// A pipe whose ends lie above the standard streams' descriptors: with
// glint started with one of them closed, pipe() hands that number out.
bool import_pipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        if (ends[i] >= FIRST_FREE_DESCRIPTOR) continue;
        const int moved = fcntl(ends[i], F_DUPFD_CLOEXEC, FIRST_FREE_DESCRIPTOR);
        const int saved = errno;
        close(ends[i]);
        ends[i] = moved;
        if (moved < 0) {
            close(ends[1 - i]);
            errno = saved;
            return false;
        }
    }
    return true;
}

}  // namespace

bool read_import_records(int descriptor, int32_t memory_mb, SourceModel* model, std::string* error) {
    *model = SourceModel{};
    const auto now = std::chrono::steady_clock::now();
    ChildReader reader{.descriptor = descriptor,
                       .child = -1,
                       .deadline = now + std::chrono::hours(1),
                       .memory_bytes = static_cast<uint64_t>(memory_mb) << 20,
                       .watch_resident = false,
                       .next_watch = now,
                       .resident_at_start = 0,
                       .time_scales = false,
                       .start = now};
    const Outcome outcome = read_records(&reader, model, error, nullptr);
    if (outcome == Outcome::done) return true;
    if (outcome != Outcome::failed) {
        *model = SourceModel{};
        *error = "the importer's output was malformed";
    }
    return false;
}

bool load_model_fenced(const char* path, UpAxis up, const ImportLimits& limits, SourceModel* model, std::string* error,
                       ProgressLine* progress) {
    *model = SourceModel{};
    int ends[2];
    if (!import_pipe(ends)) {
        *error = std::string("cannot start the importer: ") + std::strerror(errno);
        return false;
    }
    // Whatever stdio holds is written once, by the parent.
    std::fflush(nullptr);
    const uint64_t resident_at_start = resident_bytes(getpid());
    const pid_t child = fork();
    if (child < 0) {
        *error = std::string("cannot start the importer: ") + std::strerror(errno);
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (child == 0) {
        close(ends[0]);
        child_pipe = ends[1];
        run_child(path, up, limits, progress != nullptr && progress->enabled);
    }
    close(ends[1]);

    const auto now = std::chrono::steady_clock::now();
    const bool time_scales = limits.seconds == 0;
    const int64_t seconds = time_scales ? import_seconds_for(0) : limits.seconds;
#ifdef GLINT_ADDRESS_SANITIZER
    constexpr bool watch_resident = true;
#else
    constexpr bool watch_resident = false;
#endif
    ChildReader reader{.descriptor = ends[0],
                       .child = child,
                       .deadline = now + std::chrono::seconds(seconds),
                       .memory_bytes = static_cast<uint64_t>(limits.memory_mb) << 20,
                       .watch_resident = watch_resident,
                       .next_watch = now,
                       .resident_at_start = resident_at_start,
                       .time_scales = time_scales,
                       .start = now};
    Outcome outcome = read_records(&reader, model, error, progress);
    close(ends[0]);
    // The child has nothing more to say; one that still runs is stopped.
    if (outcome != Outcome::done && outcome != Outcome::failed) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    const bool clean_exit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (outcome == Outcome::done && clean_exit) return true;
    if (outcome == Outcome::failed && clean_exit) return false;
    *model = SourceModel{};
    char why[160];
    // A limit reached is no proof of damage: a sound model larger than the
    // limit reaches it too, so such a message names the limit, not a fault
    // of the file.
    bool limit_reached = false;
    if (outcome == Outcome::out_of_memory || (WIFEXITED(status) && WEXITSTATUS(status) == 3)) {
        limit_reached = true;
        std::snprintf(why, sizeof why,
                      "reading it needs more than %d MB of memory (if the file is sound, --import-memory raises the "
                      "limit)",
                      limits.memory_mb);
    } else if (outcome == Outcome::timed_out || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        const long long allowed = time_scales ? import_seconds_for(reader.bytes_read) : seconds;
        limit_reached = true;
        std::snprintf(why, sizeof why,
                      "reading it takes longer than %lld %s (if the file is sound, --import-seconds raises the limit)",
                      allowed, plural(allowed, "second", "seconds"));
    } else if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
        std::snprintf(why, sizeof why, "the importer crashed reading it (%s)", strsignal(WTERMSIG(status)));
    } else if (WIFSIGNALED(status)) {
        std::snprintf(why, sizeof why, "the importer was killed reading it (out of memory?)");
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        std::snprintf(why, sizeof why, "the importer stopped reading it (exit status %d)", WEXITSTATUS(status));
    } else {
        std::snprintf(why, sizeof why, "the importer's output was malformed");
    }
    *error = limit_reached ? std::string(why) : damaged(why);
    return false;
}
