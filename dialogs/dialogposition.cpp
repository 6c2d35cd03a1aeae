/*
 * Computes a dialog's corner from the window's geometry, excluding its frame.
 */
#include "dialogposition.h"

#include <QRect>
#include <QWidget>

QPoint dialogPosition(const QWidget &window)
{
    const QRect g = window.geometry();
    return QPoint((g.left() + g.right()) / 2 - 200, (g.top() + g.bottom()) / 2 - 50);
}
