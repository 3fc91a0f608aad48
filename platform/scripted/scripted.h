// The scripted backend: the platform layer without a window system, for the
// shell tests. There is one main window, which is only a record; tests queue
// the answers a person would give (a path or a cancel in the file chooser,
// text and a button in a dialog), send messages to the window procedure, and
// read back what the program showed: the title, message boxes, dialogs,
// presented frames and how the process would have ended.
//
// Ending the process is reported by throwing ScriptedExit, so a fatal error
// ends the test's call into the shell instead of the test program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/display_surface.h"
#include "platform/platform.h"

// Thrown by platform_exit_process.
struct ScriptedExit {
    int status;
};

// Who owned a message box or a dialog.
enum class ScriptedOwner { none, main_window, dialog, other };

struct ScriptedMessageBox {
    ScriptedOwner owner;
    std::string owner_template;  // the dialog's template name when owned by a dialog
    std::string text;
    std::string caption;
    MessageBoxKind kind;
};

struct ScriptedDialog {
    std::string template_name;
    ScriptedOwner owner;
    std::map<int32_t, std::string> texts_after_init;  // item texts once MSG_INIT_DIALOG was handled
    std::map<int32_t, std::string> texts_at_end;
    intptr_t result;
    int commands;  // MSG_COMMAND messages delivered
};

struct ScriptedChooserCall {
    ScriptedOwner owner;
    std::string filter_name;
    std::string pattern;
    std::string initial_folder;
    std::string initial_path;  // the path buffer's contents when the chooser opened
};

// How a person leaves a dialog. Enter presses the default button (OK);
// Esc and the close box act like Cancel.
enum class DialogButton { ok, enter, cancel, escape, close_box };

// Forgets every queued answer and record, the class, the main window and a
// pending open, and restores the defaults (palette size 256, no paints inside message boxes).
void scripted_reset();

// The instance handle tests hand to the entry routine.
InstanceHandle scripted_instance();

// What platform_display_palette_size reports.
void scripted_set_display_palette_size(int32_t size);

// When on, every message box lets one paint request reach the main window
// before it is dismissed, as a nested loop would.
void scripted_set_paint_in_message_boxes(bool on);

// File chooser answers, used in order; a chooser with none left fails the
// test (throws std::logic_error).
void scripted_queue_chosen_path(const std::string& path);
void scripted_queue_chooser_cancel();

// What the helper of platform_convert_file is asked to do, and its answers,
// used in order; a conversion with none left fails the test. A made answer
// names a file the test prepared; discarding it removes it.
struct ScriptedConversionCall {
    ScriptedOwner owner;
    ConversionKind kind;
    std::string input;
};
void scripted_queue_conversion(ConversionResult result, const std::string& output_or_message);
const std::vector<ScriptedConversionCall>& scripted_conversion_calls();
const std::vector<std::string>& scripted_discarded_files();

// Dialog actions, used in order by whatever dialog is open. Typing replaces
// the control's text; a button delivers MSG_COMMAND with ID_OK or ID_CANCEL.
// A dialog that runs out of actions before it ends fails the test.
void scripted_queue_dialog_typing(int32_t control_id, const std::string& text);
void scripted_queue_dialog_button(DialogButton button);
// The input dialog's number field gets text, then the button is pressed.
void scripted_queue_input(const std::string& text, DialogButton button);
size_t scripted_pending_dialog_actions();

// Messages for the main window's loop, delivered in order by
// platform_run_message_loop (and by scripted_dispatch_posted).
void scripted_post_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
// Delivers the posted messages (posted closes included) until the queue is
// empty or the quit message was posted.
void scripted_dispatch_posted();
size_t scripted_pending_posted();

// The main window (nullptr until created or after destruction).
WindowHandle scripted_main_window();
bool scripted_window_shown();
bool scripted_window_destroyed();

// The class as registered and the window as created.
const WindowClass& scripted_registered_class();
std::string scripted_registered_class_name();
std::string scripted_registered_menu_name();
int32_t scripted_client_width();
int32_t scripted_client_height();
std::string scripted_window_title();

// Presented frames: how many, the frame buffer's indices as they stood when
// the last one was handed to present_frame, and the window's RGB image.
int scripted_present_count();
const std::vector<uint8_t>& scripted_last_frame_indices();
const DrawingTarget& scripted_target();
int scripted_paint_count();  // begin_paint calls

const std::vector<ScriptedMessageBox>& scripted_message_boxes();
const std::vector<ScriptedDialog>& scripted_dialogs();
const std::vector<ScriptedChooserCall>& scripted_chooser_calls();
// Messages that reached platform_default_procedure, as (message, wparam).
const std::vector<std::pair<uint32_t, uintptr_t>>& scripted_default_handled();

bool scripted_quit_posted();
int scripted_quit_code();
int scripted_close_posts();
