// A private X server for one test, the viewer as a child process, and the
// few X operations the tests need (find a window, read its client area, ask
// it to close). Input goes through xdotool, as a person's would.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A fresh folder under $TMPDIR (or /tmp), removed by the destructor unless
// keep() was called.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void keep() { keep_ = true; }

private:
    std::string path_;
    bool keep_ = false;
};

// Xvfb on a display number it picks itself (-displayfd), DISPLAY set for
// this process and its children; stopped by stop() or the destructor.
class XServer {
public:
    XServer() = default;
    ~XServer() { stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server and connects to it; false with *error on failure.
    bool start(const std::string& log_path, std::string* error);
    void stop();
    Display* display() const { return display_; }

    // The first visible top-level window whose title matches the regular
    // expression (xdotool's), polled until timeout; 0 when none appeared.
    Window wait_for_window(const std::string& title_regex, int timeout_ms) const;
    // True once no visible window's title matches.
    bool wait_until_gone(const std::string& title_regex, int timeout_ms) const;
    std::string window_title(Window window) const;

    // The client area: the bottom client_width x client_height device
    // pixels of the main window (the menu bar sits above it), as 0xRRGGBB.
    std::vector<uint32_t> grab_client(Window window, int client_width, int client_height) const;
    // The client area's top left corner on the screen.
    void client_origin(Window window, int client_height, int* x, int* y) const;
    // The close box: WM_DELETE_WINDOW, as a window manager sends it.
    void send_close_request(Window window) const;

private:
    pid_t pid_ = -1;
    Display* display_ = nullptr;
};

struct ExitResult {
    bool exited = false;  // false: still running at the deadline (then killed)
    int status = -1;      // exit status, or 128 + signal
};

// A child process with its working folder, extra environment and output
// files.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { kill_now(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::vector<std::string>& argv, const std::string& folder,
               const std::vector<std::pair<std::string, std::string>>& environment, const std::string& stdout_path,
               const std::string& stderr_path);
    // Waits for the exit; kills the process when it does not come in time.
    ExitResult wait(int timeout_ms);
    // True while the process has not ended (asked of the system, not
    // only whether it was waited for).
    bool running();
    void kill_now();

private:
    pid_t pid_ = -1;
    ExitResult ended_;  // an end that running() saw first
};

// Runs a shell command (bounded by `timeout`); its exit status.
int run_command(const std::string& command, int timeout_seconds = 20);
// Runs a shell command and returns what it wrote to standard output.
std::string command_output(const std::string& command, int timeout_seconds = 20);
std::string read_file(const std::string& path);
bool write_file(const std::string& path, const std::string& bytes);
