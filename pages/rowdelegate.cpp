/*
 * Holds the row behaviour RowDelegate's subclasses share. paint saves the painter, clips to the
 * row and hands off to paintRow. sizeHint fixes the height given at construction, and createEditor
 * refuses editing. editorEvent forwards the four row mouse event types, with their position, to
 * rowMouseEvent. paintFrame and paintNumber are helpers a subclass can call.
 */
#include "rowdelegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// The mouse events a row's targets answer to: moves (hover), presses,
// releases and double clicks.
bool isRowMouseEvent(const QEvent *event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
           type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
}
} // namespace

RowDelegate::RowDelegate(int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent), mRowHeight(rowHeight)
{
}

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const
{
    // An invalid index paints nothing, and paintRow is not called for it.
    if (!index.isValid())
        return;

    painter->save();
    // A long name or a narrow view must not spill into the neighbouring rows.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    paintRow(painter, option, index);
    painter->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The width is taken from the view's option, so only the height is fixed.
    return QSize(option.rect.width(), mRowHeight);
}

QWidget *RowDelegate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                   const QModelIndex &) const
{
    // With no editor widget, an edit trigger opens nothing over the painted row.
    return nullptr;
}

bool RowDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                              const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!isRowMouseEvent(event) || !index.isValid())
        return false;
    // The cast is reached only for the mouse types isRowMouseEvent admits; the fractional local
    // position is rounded to whole pixels.
    const QPoint pos = static_cast<QMouseEvent *>(event)->localPos().toPoint();
    rowMouseEvent(event->type(), pos, option, index);
    return false;
}

bool RowDelegate::paintFrame(QPainter *painter, const QStyleOptionViewItem &option)
{
    const QRect &r = option.rect;
    QPainterPath outline;
    // The path runs from top right to top left, down the left edge and along the bottom, and
    // closeSubpath draws the right edge. The -1 keeps the right and bottom strokes inside
    // option.rect, which paint clips to.
    outline.moveTo(r.x() + r.width() - 1, r.y());
    outline.lineTo(r.x(), r.y());
    outline.lineTo(r.x(), r.y() + r.height() - 1);
    outline.lineTo(r.x() + r.width() - 1, r.y() + r.height() - 1);
    outline.closeSubpath();

    const bool hovered = option.state & QStyle::State_MouseOver;
    if (hovered) {
        painter->setPen(QColor(0, 129, 253, 150));
        painter->setBrush(QColor(0, 129, 253, 50));
    } else {
        painter->setPen(QPen(Qt::white, 0.05));
        painter->setBrush(Qt::NoBrush);
    }
    painter->drawPath(outline);
    return hovered;
}

void RowDelegate::paintNumber(QPainter *painter, const QRect &column, int row)
{
    painter->setPen(Qt::gray);
    painter->drawText(column, Qt::AlignCenter, QString::number(row + 1));
}
