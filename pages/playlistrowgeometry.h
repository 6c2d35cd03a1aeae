#pragma once

#include <QFont>
#include <QRect>
#include <QRectF>
#include <QString>

// Where everything of one play list row lies. Painting and hit testing both
// take their rectangles from here, so a drawn target and the area that reacts
// to the mouse cannot disagree.
struct PlayListRowGeometry
{
    static constexpr int RowHeight = 58;

    QRect row;
    QRect number; // row number column
    QRectF name;  // file name, in the font that draws it, at least as in the default 8-point font
    QRect size;   // size column
    QRect cycles; // cycles column
    QRect play;   // play picture, right after the name
    QRect remove; // delete icon
    QRect up;
    QRect down;
    QRect cyclesAdd;    // "+" box
    QRect cyclesReduce; // "-" box

    // Top-left corners of the markers for a picture of the given height.
    QPoint videoMarker(int pictureHeight) const;
    QPoint playingMarker(int pictureHeight) const;

    // The arrow areas, placed from the delete area alone.
    static QRect upArea(const QRect &remove);
    static QRect downArea(const QRect &remove);

    // `font` draws the name.
    static PlayListRowGeometry compute(const QRect &row, const QString &name,
                                       const QFont &font = QFont());
};
