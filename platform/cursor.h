// Stand-ins for reading the mouse cursor's position and bringing a window to
// the foreground.
#pragma once

#include <QPoint>

class QWidget;

namespace vedomix::platform {

// False when the position cannot be read (no screen under the cursor).
bool GetCursorPos(QPoint& position);

// Makes `window` the active window so a popup menu of it closes when the user
// clicks elsewhere; a hidden window stays hidden.
void SetForegroundWindow(QWidget* window);

}  // namespace vedomix::platform
