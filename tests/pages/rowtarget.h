#pragma once

#include "multilistrowgeometry.h"
#include "playlistrowgeometry.h"
#include "videolistrowgeometry.h"

#include <QListView>
#include <QPoint>
#include <QtGlobal>
#include <initializer_list>
#include <utility>

// The targets a user clicks in a row of the playlist page's views.
enum RowTarget
{
    PlayTarget,
    DeleteTarget,
    CyclesAddTarget,
    CyclesReduceTarget,
    UpTarget,
    DownTarget,
    NameTarget,
    NumberTarget,
    CheckBoxTarget,
    UseTarget,
    DetailTarget,
    BlankTarget // a point of the row that is no target
};

// Where row `row` is painted in the view's viewport.
inline QRect rowRectOf(const QListView &view, int row)
{
    return view.visualRect(view.model()->index(row, 0));
}

// A target the row does not have: a point no row holds, and a warning, so
// that the click misses visibly.
inline QPoint noSuchTarget()
{
    qWarning("no such target in this view");
    return QPoint(-1, -1);
}

// The point of `target` among a row's targets; noSuchTarget() for one the
// row does not have.
inline QPoint pick(std::initializer_list<std::pair<RowTarget, QPoint>> points, RowTarget target)
{
    for (const auto &point : points) {
        if (point.first == target)
            return point.second;
    }
    return noSuchTarget();
}

// Where a user clicks `target` in a row laid out as `g`.
inline QPoint targetIn(const PlayListRowGeometry &g, RowTarget target)
{
    return pick({{PlayTarget, g.play.center()},
                 {DeleteTarget, g.remove.center()},
                 {CyclesAddTarget, g.cyclesAdd.center()},
                 {CyclesReduceTarget, g.cyclesReduce.center()},
                 {UpTarget, g.up.center()},
                 {DownTarget, g.down.center()},
                 {NameTarget, g.name.toRect().center()},
                 {NumberTarget, g.number.center()}},
                target);
}

inline QPoint targetIn(const VideoListRowGeometry &g, RowTarget target)
{
    return pick({{CheckBoxTarget, g.checkBox.center()},
                 {DeleteTarget, g.remove.center()},
                 {NameTarget, g.name.toRect().center()},
                 {NumberTarget, g.number.center()}},
                target);
}

inline QPoint targetIn(const MultiListRowGeometry &g, RowTarget target)
{
    return pick({{UseTarget, g.use.center()},
                 {DetailTarget, g.detail.center()},
                 {DeleteTarget, g.remove.center()}},
                target);
}
