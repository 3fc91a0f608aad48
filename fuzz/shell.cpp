// The viewer as the window system drives it, on the scripted backend: a
// small object opened once, then per input a sequence of messages — any key
// code, button presses, moves and releases at any packed position, the
// Options dialogs answered with any 32-bit step (extremes favoured), 0 and
// text it refuses, the About box, paints, wheel turns of any delta and
// unknown commands.
//
// Checks beyond the sanitizers: after every message the angles are within
// -360..360 (so no table lookup can leave the tables whatever the steps),
// and nothing but the frame's pixels was written (row_offsets, the texture).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display_surface.h"
#include "display/environment_map.h"
#include "fuzz/harness.h"
#include "model/mesh.h"
#include "platform/scripted/scripted.h"
#include "shell/controls.h"
#include "shell/main_window.h"
#include "view/view_state.h"

namespace {

constexpr int MAX_MESSAGES = 24;
constexpr uintptr_t CMD_OPEN = 101, CMD_LEFT_RIGHT = 106, CMD_ABOUT = 900;

WindowHandle g_window = nullptr;
ViewState g_opened_view;
int32_t g_row_offsets[FRAME_HEIGHT];
uint8_t g_texture[sizeof g_environment_map.texture];

void write_file(const char* path, const std::string& bytes) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) fuzz::fail(path);
    std::fclose(file);
}

std::string sound_env_map() {
    std::string image(66336, '\0');
    for (size_t i = 32; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 % 236);
    const uint32_t stored = static_cast<uint32_t>(-static_cast<int32_t>(image.size()));
    std::string file;
    for (int i = 0; i < 4; ++i) file += static_cast<char>(stored >> (8 * i));
    return file + image + std::string(4, '\0');
}

constexpr const char* CUBE =
    "cube 8 6\n-50 -50 -50\n50 -50 -50\n50 50 -50\n-50 50 -50\n-50 -50 50\n50 -50 50\n50 50 50\n-50 50 50\n"
    "1 4 0 3 2 1\n1 4 4 5 6 7\n1 4 0 1 5 4\n1 4 1 2 6 5\n1 4 2 3 7 6\n1 4 3 0 4 7\n";

void send(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    main_window_procedure(g_window, message, wparam, lparam);
    fuzz::check(g_view.yaw >= -360 && g_view.yaw <= 360, "yaw left -360..360");
    fuzz::check(g_view.pitch >= -360 && g_view.pitch <= 360, "pitch left -360..360");
}

int32_t step_value(fuzz::InputReader& in) {
    const uint8_t selector = in.byte();
    const int32_t raw = in.int32();
    switch (selector % 8) {
        case 0: return INT32_MAX;
        case 1: return -INT32_MAX;
        case 2: return INT32_MIN;
        case 3: return -3;
        case 4: return raw % 1000;
        case 5: return raw % 100000000;
        default: return raw;
    }
}

// One of the Options items answered with a number; a value the dialog
// refuses (0) brings a message box, after which the dialog is cancelled.
void set_step(fuzz::InputReader& in) {
    const uintptr_t item = CMD_LEFT_RIGHT + in.byte() % 3;
    const uint8_t how = in.byte();
    const int32_t value = step_value(in);
    if (how % 8 == 0) {
        scripted_queue_input("12abc", DialogButton::enter);  // atoi reads 12
    } else if (how % 8 == 1) {
        scripted_queue_input("99999999999", DialogButton::ok);  // beyond 32 bits: refused
        scripted_queue_dialog_button(DialogButton::escape);
    } else if (how % 8 == 2) {
        scripted_queue_input(std::to_string(value), DialogButton::cancel);
    } else {
        scripted_queue_input(std::to_string(value), DialogButton::ok);
        if (value == 0) scripted_queue_dialog_button(DialogButton::close_box);
    }
    send(MSG_COMMAND, item, 0);
    fuzz::check(scripted_pending_dialog_actions() == 0, "the input dialog left answers unused");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The viewer reads env.map from its working folder: one is made for the
    // start-up, and the fuzzer's own folder is restored afterwards, since
    // its inputs are named relative to it.
    char start[4096];
    if (getcwd(start, sizeof start) == nullptr) fuzz::fail("no working folder");
    char folder[] = "/tmp/glint_fuzz_shell_XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) fuzz::fail("no scratch folder");
    write_file("env.map", sound_env_map());
    write_file("cube.plg", CUBE);
    std::freopen("/dev/null", "w", stdout);  // the reader's progress line
    scripted_reset();
    if (register_main_class(scripted_instance()) == 0 || open_main_window(scripted_instance(), 1) != 1)
        fuzz::fail("the main window did not open");
    g_window = scripted_main_window();
    scripted_queue_chosen_path(std::string(folder) + "/cube.plg");
    main_window_procedure(g_window, MSG_COMMAND, CMD_OPEN, 0);
    if (g_view.object_loaded != 1 || g_mesh.triangle_count != 12 || scripted_present_count() < 1)
        fuzz::fail("the cube did not open");
    g_opened_view = g_view;
    std::memcpy(g_row_offsets, g_frame_buffer.row_offsets, sizeof g_row_offsets);
    std::memcpy(g_texture, g_environment_map.texture, sizeof g_texture);
    // The files were read; nothing else is needed from the folder.
    unlink("cube.plg");
    unlink("env.map");
    if (chdir(start) != 0) fuzz::fail("cannot return to the working folder");
    rmdir(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint32_t KEYS[] = {KEY_SPACE, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_V, KEY_W};
    fuzz::InputReader in{data, size};
    g_view = g_opened_view;
    // No part of a wheel notch carried over from the previous input.
    forget_wheel_turn();
    for (int n = 0; n < MAX_MESSAGES && !in.at_end(); ++n) {
        const uint8_t op = in.byte();
        switch (op % 8) {
            case 0:
            case 1: {
                const uint8_t key = in.byte();
                send(MSG_KEY_DOWN, key < 200 ? KEYS[key % 7] : static_cast<uint32_t>(in.int32()), 0);
                break;
            }
            case 2: send(MSG_BUTTON_DOWN, 0, static_cast<intptr_t>(static_cast<uint32_t>(in.int32()))); break;
            case 3: send(MSG_MOUSE_MOVE, 0, static_cast<intptr_t>(static_cast<uint32_t>(in.int32()))); break;
            case 4: send(MSG_BUTTON_UP, 0, static_cast<intptr_t>(static_cast<uint32_t>(in.int32()))); break;
            case 5: set_step(in); break;
            case 6:
                scripted_queue_dialog_button(in.byte() & 1 ? DialogButton::escape : DialogButton::enter);
                send(MSG_COMMAND, CMD_ABOUT, 0);
                break;
            default: {
                const uint8_t choice = in.byte();
                if ((choice & 3) == 3)
                    send(MSG_MOUSE_WHEEL, static_cast<uintptr_t>(static_cast<uint32_t>(in.int32())), 0);
                else if (choice & 1)
                    send(MSG_PAINT, 0, 0);
                else
                    send(MSG_COMMAND, 2000 + in.byte(), 0);
                break;
            }
        }
    }
    fuzz::check(std::memcmp(g_row_offsets, g_frame_buffer.row_offsets, sizeof g_row_offsets) == 0,
                "row_offsets changed");
    fuzz::check(std::memcmp(g_texture, g_environment_map.texture, sizeof g_texture) == 0, "texture changed");
    return 0;
}
