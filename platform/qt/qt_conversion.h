// The helper programs of platform_convert_file on Linux: glint, found
// beside the viewer, run as a child program (started by exec, never a
// shell) while a progress box shows its stages and offers to cancel.
#pragma once

#include <QString>

namespace qt_backend {

// The glint the viewer runs: beside the viewer (an installation's bin/),
// else where the build tree puts it; empty when neither has one. *looked
// gets the places looked at, for the message.
QString helper_program(QString* looked);

}  // namespace qt_backend
