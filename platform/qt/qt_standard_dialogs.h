// The message box and the file chooser Qt provides, sized for what they
// show: the caption of a box whole in its title bar, the chooser's columns
// readable.
#pragma once

class QFileDialog;
class QMessageBox;
class QWidget;

namespace qt_backend {

// Before the box is shown: at least as wide as its caption needs, beside the
// title bar's icon and buttons.
void fit_box_to_caption(QMessageBox* box);

// Before a box or a dialog over owner is shown: a box for a file named at
// start-up comes right after the window was shown, before the window
// manager has placed it, and Qt would centre the box on where the window
// was asked to be. So this waits (a moment at most) until the owner is on
// the screen where it was placed.
void wait_until_placed(QWidget* owner);

// Before the chooser is shown: large enough for a folder's names with their
// size, type and date, and those columns fitted to their entries as each
// folder's entries arrive.
void size_file_chooser(QFileDialog* dialog);

}  // namespace qt_backend
