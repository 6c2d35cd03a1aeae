#pragma once

class QEvent;
class QPainter;
class QStyleOptionViewItem;

// What the three painted list views share around their rows.
namespace RowFrame {

// Draws the row's square outline: a translucent blue wash under the mouse,
// a hairline otherwise. True when the row is under the mouse.
bool paint(QPainter *painter, const QStyleOptionViewItem &option);

// The mouse events a row's targets answer to: moves (hover), presses,
// releases and double clicks.
bool isRowMouseEvent(const QEvent *event);

} // namespace RowFrame
