#include "platform/qt/qt_keys.h"

#include "platform/platform.h"

namespace qt_backend {

// Qt's own codes for punctuation collide with the virtual-key numbers ('%'
// is 37, the left arrow's number), so only keys named here keep a number of
// their own.
uint32_t key_code_of(const QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>(key);  // 65..90, as VK_A..VK_Z
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint32_t>(key);  // 48..57
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112u + static_cast<uint32_t>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Space: return KEY_SPACE;
        case Qt::Key_Left: return KEY_LEFT;
        case Qt::Key_Up: return KEY_UP;
        case Qt::Key_Right: return KEY_RIGHT;
        case Qt::Key_Down: return KEY_DOWN;
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_Pause: return 19;
        case Qt::Key_CapsLock: return 20;
        case Qt::Key_Escape: return 27;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return 36;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Delete: return 46;
        default: return 0xFF;  // a code no handler knows
    }
}

bool is_system_key(const QKeyEvent* event) {
    return event->key() == Qt::Key_Alt || event->key() == Qt::Key_AltGr || event->key() == Qt::Key_F10 ||
           (event->modifiers() & Qt::AltModifier);
}

bool is_alt_f4(const QKeyEvent* event) {
    return event->key() == Qt::Key_F4 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

}  // namespace qt_backend
