// In-memory dialog templates built from the tables of resources/, in the
// layout DialogBoxIndirectParamA reads (DLGTEMPLATE and DLGITEMTEMPLATE).
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/resources.h"

// Room for any of the viewer's dialogs, with plenty to spare.
constexpr size_t DIALOG_TEMPLATE_WORDS = 4096;

// Writes the template into words (which must be DWORD-aligned); returns the
// number of 16-bit words written, 0 when it does not fit or a text cannot
// be converted.
size_t build_dialog_template(const DialogTemplate* dialog, uint16_t* words, size_t capacity);
