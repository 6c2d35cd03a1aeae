/*
 * Stateless helpers the row delegates call from their overrides. nameBounds measures a name and
 * paintName draws it cut at the row's edge. rowSize and rowMousePosition answer sizeHint and
 * editorEvent. paintFrame and paintNumber draw a row's outline and number. Each works only from
 * its arguments and the painter passed in.
 */
#include "rowdelegatesupport.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainterPath>
#include <QTextOption>

namespace RowDelegateSupport {

QRect nameBounds(const QString &name, int minimumPointSize, const QFont &font)
{
    // A default QFont at the given point size sets the floor. The result takes the larger width
    // and height of the two measurements, at origin 0,0, so a smaller drawing font never shrinks
    // the name's box.
    QFont minimum;
    minimum.setPointSize(minimumPointSize);
    const QRect least = QFontMetrics(minimum).boundingRect(name);
    const QRect drawn = QFontMetrics(font).boundingRect(name);
    return QRect(0, 0, qMax(least.width(), drawn.width()), qMax(least.height(), drawn.height()));
}

void paintName(QPainter *painter, const QRectF &rect, const QRect &row, const QString &name)
{
    const QFontMetrics metrics(painter->font());
    // Room is counted from the name's left edge to the row's right edge, not to rect's right edge,
    // so the text may pass rect but not the row. A name wider than that room is elided on the
    // right to fit it.
    const int room = row.x() + row.width() - static_cast<int>(rect.x());
    const QString shown = metrics.horizontalAdvance(name) > room
                              ? metrics.elidedText(name, Qt::ElideRight, room)
                              : name;
    painter->drawText(rect, shown, QTextOption());
}

QSize rowSize(const QStyleOptionViewItem &option, int rowHeight)
{
    return QSize(option.rect.width(), rowHeight);
}

std::optional<QPoint> rowMousePosition(const QEvent *event, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    const bool rowMouseEvent = type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
                               type == QEvent::MouseButtonRelease ||
                               type == QEvent::MouseButtonDblClick;
    if (!rowMouseEvent || !index.isValid())
        return std::nullopt;
    // Reached only for the four mouse types checked above, so the static cast holds.
    return static_cast<const QMouseEvent *>(event)->localPos().toPoint();
}

bool paintFrame(QPainter *painter, const QStyleOptionViewItem &option)
{
    const QRect &r = option.rect;
    QPainterPath outline;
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

void paintNumber(QPainter *painter, const QRect &column, int row)
{
    painter->setPen(Qt::gray);
    painter->drawText(column, Qt::AlignCenter, QString::number(row + 1));
}

} // namespace RowDelegateSupport
