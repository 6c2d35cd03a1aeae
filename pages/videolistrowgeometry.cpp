/*
 * Computes where each part of a video list row lies, from the row rectangle and, for the name box,
 * the name's measured size. Positions are fixed offsets from the row's left and right edges, so
 * the size and delete columns follow the row's width.
 */
#include "videolistrowgeometry.h"

#include "rowdelegatesupport.h"
#include <QApplication>

#include <QStyle>
#include <QStyleOptionButton>

QPoint VideoListRowGeometry::videoMarker(int pictureHeight) const
{
    // Uses RowHeight, not the row's own height: a row at y 100 with a 40-pixel picture gives y 100
    // + (58 - 40) / 2 = 109, 55 pixels right of the row's left edge.
    return QPoint(row.x() + 55, row.y() + (RowHeight - pictureHeight) / 2);
}

QRect VideoListRowGeometry::checkBoxRect(const QRect &row)
{
    const QStyleOptionButton button;
    const QRect indicator =
        QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &button, nullptr);
    const int w = indicator.width();
    const int h = indicator.height();
    // Only the indicator's size comes from the style; it sits 5 pixels in from the left and is
    // centred on the row's actual height.
    return QRect(row.x() + 5, row.y() + row.height() / 2 - h / 2, w, h);
}

VideoListRowGeometry VideoListRowGeometry::compute(const QRect &row, const QString &name,
                                                   const QFont &font)
{
    const int x = row.x();
    const int y = row.y();
    const int w = row.width();
    const int h = row.height();

    const QRect bounds = RowDelegateSupport::nameBounds(name, 8, font);

    VideoListRowGeometry g;
    g.row = row;
    g.checkBox = checkBoxRect(row);
    g.number = QRect(x + 20, y, 30, RowHeight);
    g.name =
        QRectF(x + 89, y + (h - bounds.height()) / 2, bounds.width() + 27, bounds.height() + 5);
    g.size = QRect(x + w - 180, y, 100, RowHeight);
    // A 25-pixel square running from x + w - 35 to x + w - 10, vertically centred.
    g.remove = QRect(x + w - 35, y + (h - 25) / 2, 25, 25);
    return g;
}
