/*
 * Records the mouse's offset from the window at a press and subtracts it on each move.
 */
#include "windowdrag.h"

void WindowDrag::press(const QPoint &windowPos, const QPoint &globalMousePos)
{
    mWindowPos = windowPos;
    mMousePos = globalMousePos;
    mDragOffset = mMousePos - mWindowPos;
}

QPoint WindowDrag::windowPos(const QPoint &globalMousePos) const
{
    return globalMousePos - mDragOffset;
}
