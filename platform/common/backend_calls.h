// What each window backend implements behind platform.h's calls that take
// strings. platform/common (entry_guards.cpp) holds those calls: it turns a
// missing string into the empty one (the chooser's missing pattern into
// "*"), refuses a missing path buffer, answers a pending open
// (pending_open.h), and only then calls the backend's own part below. So a backend never checks an argument
// the common part has settled, and a new guard is written once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// title is never nullptr.
WindowHandle backend_create_window(const char* class_name, const char* title, int32_t client_width,
                                   int32_t client_height);

// text and caption are never nullptr.
void backend_message_box(WindowHandle owner, const char* text, const char* caption, MessageBoxKind kind);

// text is never nullptr.
void backend_set_item_text(WindowHandle dialog, int32_t control_id, const char* text);

// filter_name, pattern and initial_folder are never nullptr (pattern is
// "*" when the caller gave none); path is a buffer of capacity > 0 bytes;
// no open was pending.
bool backend_choose_open_file(WindowHandle owner, const char* filter_name, const char* pattern,
                              const char* initial_folder, char* path, size_t capacity);

// title is never nullptr.
void backend_set_window_title(WindowHandle window, const char* title);

// input is never nullptr; output and message are buffers of capacity > 0
// bytes, both holding "" on entry.
ConversionResult backend_convert_file(WindowHandle owner, ConversionKind kind, const char* input, char* output,
                                      size_t output_capacity, char* message, size_t message_capacity);
