// What the viewer's main() needs from the Qt backend beyond platform.h.
#pragma once

#include <QIcon>

#include "platform/platform.h"

// The one program instance, handed to the entry routine.
InstanceHandle qt_instance();

// The window icon: assets/glintvale.svg as the build rendered it, in every
// size (PNG resources, so no image plugin is needed).
QIcon glintvale_window_icon();
