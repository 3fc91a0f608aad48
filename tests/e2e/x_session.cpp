/*
 * Runs Xvfb and the program under test as child processes, and wraps the Xlib calls, shell
 * commands and file access that the tests build on. XServer::start must succeed before the window
 * calls: it sets DISPLAY, through which xdotool finds windows, and opens the connection on which
 * their ids are then read, grabbed and sent events. Waiting is done by polling against a deadline.
 * ChildProcess holds its pid until the end has been collected, and an end that running() notices
 * is stored for wait() to hand out once.
 */
#include "tests/e2e/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/shell_output.h"

namespace {

using Clock = std::chrono::steady_clock;

void pause_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

// The steady clock does not jump when the system time is set, so a timeout keeps its length.
Clock::time_point deadline_after(int timeout_ms) { return Clock::now() + std::chrono::milliseconds(timeout_ms); }

// Single quotes for the shell; the tests pass only their own strings.
std::string quoted(const std::string& text) {
    // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// xdotool prints one decimal id per line. No output gives an empty list, which the two waiting
// methods read as no such window.
std::vector<Window> visible_windows(const std::string& title_regex) {
    std::vector<Window> windows;
    std::istringstream lines(
        command_output("xdotool search --onlyvisible --name " + quoted(title_regex) + " 2>/dev/null", 10));
    unsigned long id = 0;
    while (lines >> id) windows.push_back(static_cast<Window>(id));
    return windows;
}

}  // namespace

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/glintvale-e2e-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable buffer with a terminating null.
    // If it fails, path_ stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
}

TempFolder::~TempFolder() {
    if (!keep_ && !path_.empty()) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

bool XServer::start(const std::string& log_path, std::string* error) {
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "pipe failed";
        return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        // The write end of the pipe stays open across execlp, so Xvfb can be told its descriptor
        // number as text.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // _exit leaves the child without running the exit handlers and buffer flushes copied from
        // the test process.
        _exit(127);
    }
    // While the parent held its own write end, the read below would not see end of file if Xvfb
    // died early, and the loop would run to its deadline.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        *error = "fork failed";
        return false;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    const auto deadline = deadline_after(15000);
    while (Clock::now() < deadline) {
        // Slices of 100 ms let the loop look at its deadline even when nothing arrives.
        pollfd poll_fd = {fds[0], POLLIN, 0};
        if (poll(&poll_fd, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // pid_ stays set on this failure and the next, so stop() still ends the server.
    if (number.empty()) {
        *error = "Xvfb did not report a display number; see " + log_path;
        return false;
    }
    const std::string name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    display_ = XOpenDisplay(name.c_str());
    if (display_ == nullptr) {
        *error = "cannot connect to " + name;
        return false;
    }
    return true;
}

// The connection is closed before the server is ended, because Xlib exits the whole process when
// it finds its server gone.
void XServer::stop() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = deadline_after(5000);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                // SIGKILL cannot be ignored, so this wait may block; it also collects the child so
                // that no zombie is left.
                waitpid(pid_, &status, 0);
                break;
            }
            pause_briefly();
        }
        // With both members reset, the destructor's call after an explicit stop() does nothing.
        pid_ = -1;
    }
}

// The loop body runs before the deadline is looked at, so a timeout of 0 still makes one search.
// Steps that check that no window is there rely on this.
Window XServer::wait_for_window(const std::string& title_regex, int timeout_ms) const {
    const auto deadline = deadline_after(timeout_ms);
    do {
        const std::vector<Window> windows = visible_windows(title_regex);
        if (!windows.empty()) return windows.front();
        pause_briefly();
    } while (Clock::now() < deadline);
    return 0;
}

bool XServer::wait_until_gone(const std::string& title_regex, int timeout_ms) const {
    const auto deadline = deadline_after(timeout_ms);
    do {
        if (visible_windows(title_regex).empty()) return true;
        pause_briefly();
    } while (Clock::now() < deadline);
    return false;
}

std::string XServer::window_title(Window window) const {
    // The UTF-8 title first, as Qt sets it; WM_NAME as the fallback.
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // Success is also returned when the property is missing or has another type, so data and type
    // are checked as well.
    if (XGetWindowProperty(display_, window, net_name, 0, 65536, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && type == utf8) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    if (data != nullptr) XFree(data);
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// The pixels come row by row from the top left. An empty vector means that the window could not be
// read or is smaller than the client area asked for.
std::vector<uint32_t> XServer::grab_client(Window window, int client_width, int client_height) const {
    std::vector<uint32_t> pixels;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return pixels;
    if (attributes.width < client_width || attributes.height < client_height) return pixels;
    // A window 430 pixels high with a client area of 400 is read from row 30 on, which leaves out
    // what lies above.
    XImage* image = XGetImage(display_, window, 0, attributes.height - client_height, client_width, client_height,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.resize(static_cast<size_t>(client_width) * client_height);
    for (int y = 0; y < client_height; ++y) {
        for (int x = 0; x < client_width; ++x) {
            // The mask drops what lies above the 24 colour bits, so that values compare equal to
            // plain 0xRRGGBB colours.
            pixels[static_cast<size_t>(y) * client_width + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        }
    }
    XDestroyImage(image);
    return pixels;
}

// For a window at (100, 50) on the screen, 430 high with a client area of 400, the result is (100,
// 80).
void XServer::client_origin(Window window, int client_height, int* x, int* y) const {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, attributes.height - client_height, x, y,
                          &child);
}

void XServer::send_close_request(Window window) const {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    // Xlib buffers requests, so without the flush the event could stay unsent while the caller
    // waits for the window to go.
    XFlush(display_);
}

// True means only that the fork succeeded. A failed chdir or execv shows later, as exit status 126
// or 127 from wait().
bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& folder,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         const std::string& stdout_path, const std::string& stderr_path) {
    ended_ = ExitResult{};
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        // The files are opened after the chdir, so relative output paths lie in folder.
        const int out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) dup2(out, 1);
        if (err >= 0) dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path; a relative one is resolved from
        // folder.
        execv(args[0], args.data());
        _exit(127);
    }
    return pid_ > 0;
}

bool ChildProcess::running() {
    if (pid_ <= 0 || ended_.exited) return false;
    int status = 0;
    // A nonblocking waitpid returns 0 while the child runs. Once it returns the pid, the system
    // has forgotten the child and the status cannot be asked for again.
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    // Kept for the wait() that asks for the status.
    ended_.exited = true;
    // A child ended by signal 9 is reported as 137.
    ended_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

ExitResult ChildProcess::wait(int timeout_ms) {
    ExitResult result;
    if (pid_ <= 0) return result;
    // The stored end is handed out once; with pid_ cleared, a second wait() returns exited as
    // false.
    if (ended_.exited) {
        result = ended_;
        ended_ = ExitResult{};
        pid_ = -1;
        return result;
    }
    const auto deadline = deadline_after(timeout_ms);
    int status = 0;
    while (true) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            result.exited = true;
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            return result;
        }
        if (Clock::now() > deadline) {
            kill_now();
            // The result still has exited false here, although the child is dead by now, so
            // callers can tell a timeout from an end of its own.
            return result;
        }
        pause_briefly();
    }
}

void ChildProcess::kill_now() {
    // The child has already been collected, so its pid may belong to another process by now and
    // must not be signalled.
    if (pid_ > 0 && ended_.exited) {
        ended_ = ExitResult{};
        pid_ = -1;
    }
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// timeout exits with 124 when the time is up, so a hung command comes back as a nonzero status.
int run_command(const std::string& command, int timeout_seconds) {
    const std::string bounded = "timeout " + std::to_string(timeout_seconds) + " " + command;
    const int status = std::system(bounded.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string command_output(const std::string& command, int timeout_seconds) {
    const std::string bounded = "timeout " + std::to_string(timeout_seconds) + " " + command;
    return test_support::shell_output(bounded);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}
