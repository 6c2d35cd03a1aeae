#pragma once

#include <QPoint>

// Drags a frameless window by any point of its surface: a press records
// where the window and the mouse were, and every move after it keeps the
// grab point under the pointer. No mouse button is checked.
class WindowDrag
{
public:
    void press(const QPoint &windowPos, const QPoint &globalMousePos);
    // Where the window goes for the mouse at globalMousePos.
    QPoint windowPos(const QPoint &globalMousePos) const;

private:
    QPoint mWindowPos;
    QPoint mMousePos;
    QPoint mDragOffset;
};
