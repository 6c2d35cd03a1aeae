#pragma once

#include "rowtarget.h"

#include <QImage>
#include <QListView>
#include <QObject>
#include <QStyle>
#include <memory>

// The three painted list views of the playlist page, in one suite: what they
// share runs as one table over the three, what each does alone is its own.

// One of the views on screen, filled and set up as the page sets it up.
class ShownView
{
public:
    virtual ~ShownView() = default;
    virtual QListView &list() = 0;
    // Where a user points at `target` in row `row`.
    virtual QPoint at(int row, RowTarget target) const = 0;
};

// The play list in `mode`, three rows.
std::unique_ptr<ShownView> showPlayList(int width, int mode);
// The video list, three rows.
std::unique_ptr<ShownView> showVideoList(int width);
// The multi list, three rows, `usingIndex` the row in use (-1: none).
std::unique_ptr<ShownView> showMultiList(int width, int usingIndex);

// A row whose name is far longer than the row, painted by each view's delegate.
QImage paintPlayListLongName(const QRect &row, const QSize &size, QStyle::State state);
QImage paintVideoListLongName(const QRect &row, const QSize &size, QStyle::State state);
QImage paintMultiListLongName(const QRect &row, const QSize &size, QStyle::State state);

class TestListViews : public QObject
{
    Q_OBJECT

private slots:
    // All three views.
    void cursorFollowsTargets_data();
    void cursorFollowsTargets();
    void longNameStaysInRow_data();
    void longNameStaysInRow();

    // The play list.
    void playList_clickTargets_data();
    void playList_clickTargets();
    void playList_playMarksRowBeforeAnnouncing();
    void playList_trackedMoveReachesRows();
    void playList_outOfRangeIndex_data();
    void playList_outOfRangeIndex();
    void playList_refreshMarksPlayingRow_data();
    void playList_refreshMarksPlayingRow();
    void playList_clearKeepsNameAndUnmarks();
    void playList_rowsBeyondSignedByte_data();
    void playList_rowsBeyondSignedByte();
    void playList_emptyView();
    void playList_geometryArithmetic_data();
    void playList_geometryArithmetic();
    void playList_paintsPicturesWhereGeometrySays_data();
    void playList_paintsPicturesWhereGeometrySays();
    void playList_hoverPaintsTargets_data();
    void playList_hoverPaintsTargets();
    void playList_foreignDataPaintsDefaultRecord();
    void playList_longNameLeavesTargetsTheirClicks_data();
    void playList_longNameLeavesTargetsTheirClicks();

    // The video list.
    void videoList_checkBoxTogglesOnRelease_data();
    void videoList_checkBoxTogglesOnRelease();
    void videoList_selectedItemsInRowOrder();
    void videoList_deleteAsksFirst_data();
    void videoList_deleteAsksFirst();
    void videoList_targetsIgnoredOutsideRange_data();
    void videoList_targetsIgnoredOutsideRange();
    void videoList_clearedListIsEmpty();
    void videoList_geometryArithmetic_data();
    void videoList_geometryArithmetic();
    void videoList_paintsWhereGeometrySays_data();
    void videoList_paintsWhereGeometrySays();
    void videoList_foreignDataPaintsDefaultRecord();

    // The multi list.
    void multiList_pressTargets_data();
    void multiList_pressTargets();
    void multiList_deleteItem_data();
    void multiList_deleteItem();
    void multiList_playListName_data();
    void multiList_playListName();
    void multiList_containsIsCaseSensitive();
    void multiList_refreshReplacesRows();
    void multiList_rowsBeyondSignedByte();
    void multiList_geometryArithmetic_data();
    void multiList_geometryArithmetic();
    void multiList_paintsTargetsWhereGeometrySays_data();
    void multiList_paintsTargetsWhereGeometrySays();
    void multiList_foreignDataPaintsNamelessRow();
};
