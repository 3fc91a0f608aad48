/*
 * Turns a Qt key event into a plain key number and answers two separate questions about Alt and
 * F10; the three functions keep no state and read only the event, so they can be called in any
 * order.
 */
#include "platform/qt/qt_keys.h"

#include "platform/common/key_codes.h"
#include "platform/platform.h"

namespace qt_backend {

// Qt's own codes for punctuation collide with the virtual-key numbers ('%'
// is 37, the left arrow's number), so only keys named here keep a number of
// their own.
uint32_t key_code_of(const QKeyEvent* event) {
    // Modifiers are not looked at: Qt gives the letter key as its capital, so "a" and "A" both
    // come out as 65.
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>(key);  // 65..90, as VK_A..VK_Z
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint32_t>(key);  // 48..57
    // Qt numbers the function keys in one unbroken run, so the offset carries over: F5 gives
    // KEY_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return KEY_F1 + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Space: return KEY_SPACE;
        case Qt::Key_Left: return KEY_LEFT;
        case Qt::Key_Up: return KEY_UP;
        case Qt::Key_Right: return KEY_RIGHT;
        case Qt::Key_Down: return KEY_DOWN;
        case Qt::Key_Backspace: return KEY_BACKSPACE;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab, a key of its own; without this case it would be
        // KEY_UNKNOWN.
        case Qt::Key_Backtab: return KEY_TAB;
        case Qt::Key_Return:
        // Key_Enter is the one on the keypad.
        case Qt::Key_Enter: return KEY_ENTER;
        case Qt::Key_Shift: return KEY_SHIFT;
        case Qt::Key_Control: return KEY_CONTROL;
        case Qt::Key_Pause: return KEY_PAUSE;
        case Qt::Key_CapsLock: return KEY_CAPS_LOCK;
        case Qt::Key_Escape: return KEY_ESCAPE;
        case Qt::Key_PageUp: return KEY_PAGE_UP;
        case Qt::Key_PageDown: return KEY_PAGE_DOWN;
        case Qt::Key_End: return KEY_END;
        case Qt::Key_Home: return KEY_HOME;
        case Qt::Key_Insert: return KEY_INSERT;
        case Qt::Key_Delete: return KEY_DELETE;
        default: return KEY_UNKNOWN;
    }
}

bool is_system_key(const QKeyEvent* event) {
    return event->key() == Qt::Key_Alt || event->key() == Qt::Key_AltGr || event->key() == Qt::Key_F10 ||
           (event->modifiers() & Qt::AltModifier);
}

// Such a press also satisfies is_system_key, so a caller that treats the two differently has to
// ask this first. Shift+Alt+F4 fails the exact comparison.
bool is_alt_f4(const QKeyEvent* event) {
    return event->key() == Qt::Key_F4 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

}  // namespace qt_backend
