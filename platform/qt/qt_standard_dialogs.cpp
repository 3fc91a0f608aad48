#include "platform/qt/qt_standard_dialogs.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace qt_backend {

namespace {

// The part of the screen a dialog may take.
QSize usable_screen_size(const QWidget* widget) {
    const QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
}

// Size, type and date fitted to what they show, the name taking the rest of
// the view's width (never less than its own entries need).
void fit_columns(QTreeView* view) {
    QHeaderView* header = view->header();
    if (header->count() < 2) return;
    int others = 0;
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        view->resizeColumnToContents(column);
        others += header->sectionSize(column);
    }
    view->resizeColumnToContents(0);
    header->resizeSection(0, std::max(header->sectionSize(0), view->viewport()->width() - others));
}

}  // namespace

void fit_box_to_caption(QMessageBox* box) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (grid == nullptr) return;
    // Window managers draw captions in a bold face of about the dialog's
    // size; the title bar also holds the window's icon and up to four
    // buttons of about a line each, and margins. QMessageBox sizes itself
    // from its text alone, so an empty item across its grid raises the
    // width it settles on.
    QFont title_font = box->font();
    title_font.setBold(true);
    const QFontMetrics metrics(title_font);
    const int wanted = std::min(metrics.horizontalAdvance(box->windowTitle()) + 7 * metrics.height(),
                                usable_screen_size(box).width() / 2);
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void wait_until_placed(QWidget* owner) {
    QWindow* window = owner != nullptr ? owner->window()->windowHandle() : nullptr;
    if (window == nullptr || !window->isVisible()) return;
    // Exposed once mapped, which a window manager does after placing it.
    // The user's input waits, so nothing acts before the box is up.
    constexpr int LONGEST_WAIT_MS = 2000;
    QElapsedTimer waited;
    waited.start();
    while (!window->isExposed() && waited.elapsed() < LONGEST_WAIT_MS)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
}

void size_file_chooser(QFileDialog* dialog) {
    // About a hundred average characters across (the side bar, a name, a
    // size, a type, a date) and thirty lines, within the screen.
    const QFontMetrics metrics(dialog->font());
    const QSize wanted(metrics.averageCharWidth() * 100, metrics.height() * 30);
    dialog->resize(wanted.boundedTo(usable_screen_size(dialog) * 9 / 10).expandedTo(dialog->sizeHint()));

    // The detail view's entries arrive in batches while the folder is read,
    // and again after each change of folder: the columns are fitted once
    // after each batch has been laid out. Widths the user drags stay until
    // the next batch.
    QTreeView* view = dialog->findChild<QTreeView*>();
    if (view == nullptr || view->model() == nullptr) return;
    QPointer<QTreeView> guarded(view);
    auto pending = std::make_shared<bool>(false);
    auto schedule = [guarded, pending] {
        if (*pending) return;
        *pending = true;
        QTimer::singleShot(0, guarded, [guarded, pending] {
            *pending = false;
            if (guarded) fit_columns(guarded);
        });
    };
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, view, schedule);
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, schedule);
    QObject::connect(view->model(), &QAbstractItemModel::layoutChanged, view, schedule);
}

}  // namespace qt_backend
