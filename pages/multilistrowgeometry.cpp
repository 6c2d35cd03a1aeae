#include "multilistrowgeometry.h"

#include "rowdelegatesupport.h"

MultiListRowGeometry MultiListRowGeometry::compute(const QRect &row, int rowIndex, int usingIndex,
                                                   const QString &name, const QFont &font)
{
    const int x = row.x();
    const int top = row.y();
    const int w = row.width();
    const int h = row.height();
    const int middle = w / 2;
    const int buttonTop = top + (h - 25) / 2;
    const bool inUse = rowIndex == usingIndex;

    const QRect bounds = RowDelegateSupport::nameBounds(name, 10, font);

    MultiListRowGeometry g;
    g.row = row;
    g.number = QRect(x, top, 30, RowHeight);
    g.name =
        QRectF(x + 40, top + (h - bounds.height()) / 2, bounds.width() + 27, bounds.height() + 5);
    g.usingText = QPoint(static_cast<int>(g.name.x() + g.name.width()) + 5,
                         static_cast<int>(g.name.y()) + 12);

    // The row in use has no Use button; the targets after it move left.
    int useRight = middle + 19;
    if (!inUse) {
        g.use = QRect(x + middle + 20, buttonTop, 80, 28);
        useRight = middle + 99;
    }
    g.detail = QRect(x + useRight + 20, buttonTop, 25, 25);
    // The first playlist and the one in use cannot be deleted.
    if (!inUse && rowIndex != 0)
        g.remove = QRect(x + useRight + 64, buttonTop, 25, 25);
    return g;
}
