#pragma once

#include "multilistrowgeometry.h"
#include "playlistrowgeometry.h"
#include "videolistrowgeometry.h"

#include <QListView>
#include <QPoint>
#include <QtGlobal>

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
    DetailTarget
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

// Where a user clicks `target` in a play list row laid out as `g`.
inline QPoint targetIn(const PlayListRowGeometry &g, RowTarget target)
{
    switch (target) {
    case PlayTarget:
        return g.play.center();
    case DeleteTarget:
        return g.remove.center();
    case CyclesAddTarget:
        return g.cyclesAdd.center();
    case CyclesReduceTarget:
        return g.cyclesReduce.center();
    case UpTarget:
        return g.up.center();
    case DownTarget:
        return g.down.center();
    case NameTarget:
        return g.name.toRect().center();
    case NumberTarget:
        return g.number.center();
    default:
        return noSuchTarget();
    }
}

// Where a user clicks `target` in a video list row laid out as `g`.
inline QPoint targetIn(const VideoListRowGeometry &g, RowTarget target)
{
    switch (target) {
    case CheckBoxTarget:
        return g.checkBox.center();
    case DeleteTarget:
        return g.remove.center();
    case NameTarget:
        return g.name.toRect().center();
    case NumberTarget:
        return g.number.center();
    default:
        return noSuchTarget();
    }
}

// Where a user clicks `target` in a multi-list row laid out as `g`.
inline QPoint targetIn(const MultiListRowGeometry &g, RowTarget target)
{
    switch (target) {
    case UseTarget:
        return g.use.center();
    case DetailTarget:
        return g.detail.center();
    case DeleteTarget:
        return g.remove.center();
    default:
        return noSuchTarget();
    }
}
