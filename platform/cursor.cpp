/*
 * Reads the cursor and raises windows through Qt; a point on no screen counts as a failed read,
 * and `position` then keeps its old value.
 */
#include "platform/cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vedomix::platform {

bool GetCursorPos(QPoint& position) {
    const QPoint p = QCursor::pos();
    if (QGuiApplication::screenAt(p) == nullptr) {
        return false;
    }
    position = p;
    return true;
}

void SetForegroundWindow(QWidget* window) {
    if (window != nullptr && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
}

}  // namespace vedomix::platform
