// The message box and the file chooser Qt provides, sized for what they
// show: the caption of a box whole in its title bar, the chooser's columns
// readable.
#pragma once

class QFileDialog;
class QMessageBox;

namespace qt_backend {

// Before the box is shown: at least as wide as its caption needs, beside the
// title bar's icon and buttons.
void fit_box_to_caption(QMessageBox* box);

// Before the chooser is shown: large enough for a folder's names with their
// size, type and date, and those columns fitted to their entries as each
// folder's entries arrive.
void size_file_chooser(QFileDialog* dialog);

}  // namespace qt_backend
