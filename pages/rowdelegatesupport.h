#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <optional>

class QEvent;

// What the three painted list views' delegates have in common: rows of one
// fixed height, painted clipped to themselves inside the same outline, and
// mouse events answered only over a valid row, at a position in view
// coordinates. Each delegate's overrides call these in a line or two.
namespace RowDelegateSupport {

// Runs paintRow with the painter saved and clipped to the row, restored after;
// an invalid index paints nothing.
template <typename PaintRow>
void paintClipped(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                  PaintRow paintRow)
{
    if (!index.isValid())
        return;
    painter->save();
    // A long name or a narrow view must not spill into the neighbouring rows.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    // Names are measured in this font too (nameBounds).
    painter->setFont(option.font);
    paintRow();
    painter->restore();
}

// The bounding rectangle of a row's name: as measured in a default font of
// `minimumPointSize` points, widened to what `font`, the font that draws it,
// needs.
QRect nameBounds(const QString &name, int minimumPointSize, const QFont &font);

// Draws `name` in `rect` with default text options; a name that would run
// past the row's right edge ends in an ellipsis there.
void paintName(QPainter *painter, const QRectF &rect, const QRect &row, const QString &name);

// A row as wide as the view offers, rowHeight high.
QSize rowSize(const QStyleOptionViewItem &option, int rowHeight);

// The mouse position for a move, press, release or double click over a valid
// row; nothing for any other event.
std::optional<QPoint> rowMousePosition(const QEvent *event, const QModelIndex &index);

// Draws the row's square outline: a translucent blue wash under the mouse,
// a hairline otherwise. True when the row is under the mouse.
bool paintFrame(QPainter *painter, const QStyleOptionViewItem &option);

// The row's number, counted from 1, in gray, centred in its column.
void paintNumber(QPainter *painter, const QRect &column, int row);

// The view shows the pointing hand while the delegate reports the mouse over
// one of a row's targets, the arrow otherwise.
template <typename Delegate>
void pointOverTargets(QWidget *view, Delegate *delegate, void (Delegate::*entered)(),
                      void (Delegate::*left)())
{
    QObject::connect(
        delegate, entered, delegate, [view] { view->setCursor(Qt::PointingHandCursor); },
        Qt::DirectConnection);
    QObject::connect(
        delegate, left, delegate, [view] { view->setCursor(Qt::ArrowCursor); },
        Qt::DirectConnection);
}

} // namespace RowDelegateSupport
