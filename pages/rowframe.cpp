/*
 * Shared row drawing and event filtering, with no class or state. paint outlines a row and reports
 * hover from the style option. isRowMouseEvent picks out the four mouse event types a row reacts
 * to.
 */
#include "rowframe.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

bool RowFrame::paint(QPainter *painter, const QStyleOptionViewItem &option)
{
    const QRect &r = option.rect;
    QPainterPath outline;
    outline.moveTo(r.x() + r.width() - 1, r.y());
    outline.lineTo(r.x(), r.y());
    outline.lineTo(r.x(), r.y() + r.height() - 1);
    outline.lineTo(r.x() + r.width() - 1, r.y() + r.height() - 1);
    outline.closeSubpath();

    // Hover comes from the state flags the view sets in the option, not from the mouse position.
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

bool RowFrame::isRowMouseEvent(const QEvent *event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
           type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
}
