/*
 * Lays out one play list row from its rectangle, its name and the font that draws the name.
 * compute places every target from the row's origin and width, and the marker and arrow helpers
 * place further pieces from that origin or from the delete area, so painting and hit testing read
 * one result.
 */
#include "playlistrowgeometry.h"

#include "rowdelegatesupport.h"

QPoint PlayListRowGeometry::videoMarker(int pictureHeight) const
{
    // Centred in the fixed row height, not in the row's own height: a 30-pixel picture gets y =
    // row.y() + (58 - 30) / 2 = row.y() + 14.
    return QPoint(row.x() + 56, row.y() + (RowHeight - pictureHeight) / 2);
}

QPoint PlayListRowGeometry::playingMarker(int pictureHeight) const
{
    return QPoint(row.x() + 35, row.y() + (RowHeight - pictureHeight) / 2);
}

// The arrows hang off the delete icon: 55 and 30 pixels to its left, centred
// on its middle.
QRect PlayListRowGeometry::upArea(const QRect &remove)
{
    return QRect(remove.left() - 55, remove.top() + 3, 20, 19);
}

QRect PlayListRowGeometry::downArea(const QRect &remove)
{
    return QRect(remove.left() - 30, remove.top() + 3, 20, 19);
}

PlayListRowGeometry PlayListRowGeometry::compute(const QRect &row, const QString &name,
                                                 const QFont &font)
{
    const int x = row.x();
    const int y = row.y();
    const int w = row.width();
    const int h = row.height();
    const QRect bounds = RowDelegateSupport::nameBounds(name, 8, font);
    const int bw = bounds.width();
    const int bh = bounds.height();

    PlayListRowGeometry g;
    g.row = row;
    g.number = QRect(x, y, 30, RowHeight);
    g.name = QRectF(x + 90, y + (h - bh) / 2, bw + 27, bh + 5);

    // The size and cycles columns each take a third of the width less 100 pixels: a 400-wide row
    // gives t = 100, so size spans x+100..x+200 and cycles x+200..x+300.
    const int t = (w - 100) / 3;
    g.size = QRect(x + t, y, t, RowHeight);
    g.cycles = QRect(x + 2 * t, y, t, RowHeight);

    g.play = QRect(static_cast<int>(g.name.x() + g.name.width()), y + (h - 23) / 2, 23, 23);

    const int yd = y + (h - 25) / 2;
    g.remove = QRect(x + w - 35, yd, 25, 25);
    g.up = upArea(g.remove);
    g.down = downArea(g.remove);

    // k is half a column, so c = x + 5k is the middle of the cycles column. For a 400-wide row, c
    // = x + 250; the "+" box starts 15 pixels right of c and the "-" box ends 10 pixels left of
    // it.
    const int k = (w - 100) / 6;
    const int c = x + 5 * k;
    const int yc = y + (h - 17) / 2;
    g.cyclesAdd = QRect(c + 15, yc, 20, 17);
    g.cyclesReduce = QRect(c - 30, yc, 20, 17);
    return g;
}
