// What the viewer's main() needs from the Qt backend beyond platform.h.
#pragma once

#include <QIcon>

#include "platform/platform.h"

// The one program instance, handed to the entry routine.
InstanceHandle qt_instance();

// The window icon, drawn here so the binary needs no image plugin; the same
// motif as the installed glintvale.svg.
QIcon glintvale_window_icon();
