#pragma once

#include <QFont>
#include <QRect>
#include <QRectF>
#include <QString>

// Where everything of one video list row lies; shared by painting and hit
// testing.
struct VideoListRowGeometry
{
    static constexpr int RowHeight = 58;

    QRect row;
    QRect checkBox; // the style's check box indicator, vertically centred
    QRect number;   // row number column
    QRectF name;    // file name, in the font that draws it, at least as in the default 8-point font
    QRect size;     // size column
    QRect remove;   // delete icon

    // Top-left corner of the video marker for a picture of the given height.
    QPoint videoMarker(int pictureHeight) const;

    // `font` draws the name.
    static VideoListRowGeometry compute(const QRect &row, const QString &name,
                                        const QFont &font = QFont());
    // The check box indicator alone; it needs no name.
    static QRect checkBoxRect(const QRect &row);
};
