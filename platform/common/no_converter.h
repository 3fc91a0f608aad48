// The one line an edition without the converter shows for a model or a
// picture it cannot read: what to do with it instead.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// Writes the line for input (its file name is quoted, without folders) into
// message, cut to capacity; returns CONVERSION_UNAVAILABLE, what the
// backend answers with it.
ConversionResult write_no_converter_message(ConversionKind kind, const char* input, char* message, size_t capacity);
