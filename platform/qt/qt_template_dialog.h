// Modal dialogs laid out from the templates of resources/, in dialog units,
// whose procedures get MSG_INIT_DIALOG and then MSG_COMMAND with the control
// ids, Enter, Esc and the close box included.
#pragma once

#include <QWidget>

#include <cstdint>

#include "platform/platform.h"

struct DialogTemplate;

namespace qt_backend {

// Runs the dialog of dialog_template over owner (none when nullptr) with
// procedure until the procedure ends it; returns the value it gave
// platform_end_dialog.
intptr_t run_template_dialog(const DialogTemplate* dialog_template, WindowHandle owner, DialogProcedure procedure,
                             intptr_t init_param);

// The widget of a dialog's control, or nullptr when there is none.
QWidget* dialog_item_widget(WindowHandle dialog, int32_t control_id);

}  // namespace qt_backend
