#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

// Where everything of one multi-list row lies; shared by painting and hit
// testing. Absent targets are empty rectangles that contain no point.
struct MultiListRowGeometry
{
    static constexpr int RowHeight = 58;

    QRect row;
    QRect number; // row number column
    QRectF
        name; // playlist name, in the font that draws it, at least as in the default 10-point font
    QPoint usingText; // baseline start of "is using"; only meaningful for the row in use
    QRect use;        // "Use" button; empty on the row in use
    QRect detail;     // detail icon, always present
    QRect remove;     // delete icon; empty on row 0 and on the row in use

    // `font` draws the name.
    static MultiListRowGeometry compute(const QRect &row, int rowIndex, int usingIndex,
                                        const QString &name, const QFont &font = QFont());
};
