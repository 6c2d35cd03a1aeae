/*
 * Tests the three list views of the playlist page through shared helpers that show a view or paint
 * a row. One test moves the mouse between two points of a row and checks that the cursor becomes a
 * hand over each clickable target, and an arrow over a name, a row number or blank space. The
 * other paints a row holding a long name, plain and under the mouse, and checks that pixels change
 * only inside that row's rectangle.
 */
#include "tst_listviews.h"

#include "listviewtest.h"
#include "playlistdelegatemode.h"

#include <QtTest>

namespace {

// The kinds travel through int columns and select which helper builds the view.
enum ViewKind
{
    PlayListView,
    VideoListView,
    MultiListView
};

// `setting`: the play list's mode, the multi list's row in use; the video
// list has none.
std::unique_ptr<ShownView> show(int kind, int width, int setting)
{
    switch (kind) {
    case PlayListView:
        return showPlayList(width, setting);
    case VideoListView:
        return showVideoList(width);
    // Any kind other than the first two builds the multi list.
    default:
        return showMultiList(width, setting);
    }
}

} // namespace

void TestListViews::cursorFollowsTargets_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("hand");

    // Each move starts on a point of the opposite shape, so the move has to
    // change the cursor.
    auto play = [](const char *name, int mode, int target, bool hand) {
        // Each play-list case works on row 1. It starts on the row number, which shows an arrow,
        // when a hand is expected, and on the delete icon, which shows a hand, when it is not.
        // Either way the cursor has to change.
        QTest::newRow(qPrintable(QStringLiteral("play list: %1").arg(QLatin1String(name))))
            << int(PlayListView) << mode << 1 << int(hand ? NumberTarget : DeleteTarget) << target
            << hand;
    };
    const int pl = PlayListMode;
    const int ed = EditListMode;
    play("plus box", pl, CyclesAddTarget, true);
    play("minus box", pl, CyclesReduceTarget, true);
    play("up arrow", pl, UpTarget, true);
    play("down arrow", pl, DownTarget, true);
    play("delete icon", pl, DeleteTarget, true);
    play("play picture", pl, PlayTarget, true);
    play("name", pl, NameTarget, false);
    play("row number", pl, NumberTarget, false);
    play("edit: plus box", ed, CyclesAddTarget, true);
    play("edit: delete icon", ed, DeleteTarget, true);
    // In edit mode the play area is hidden, so its point must not give a hand.
    play("edit: hidden play area", ed, PlayTarget, false);

    auto video = [](const char *name, int target, bool hand) {
        QTest::newRow(qPrintable(QStringLiteral("video list: %1").arg(QLatin1String(name))))
            << int(VideoListView) << 0 << 1 << int(hand ? NumberTarget : DeleteTarget) << target
            << hand;
    };
    video("check box", CheckBoxTarget, true);
    video("delete icon", DeleteTarget, true);
    video("name", NameTarget, false);
    video("row number", NumberTarget, false);

    auto multi = [](const char *name, int usingIndex, int row, int target, bool hand) {
        // Multi-list cases start on blank space when a hand is expected and on the detail icon
        // otherwise. A `usingIndex` of -1 means that no row is in use.
        QTest::newRow(qPrintable(QStringLiteral("multi list: %1").arg(QLatin1String(name))))
            << int(MultiListView) << usingIndex << row << int(hand ? BlankTarget : DetailTarget)
            << target << hand;
    };
    multi("use button", -1, 1, UseTarget, true);
    multi("detail icon", -1, 1, DetailTarget, true);
    multi("delete icon", -1, 1, DeleteTarget, true);
    multi("blank", -1, 1, BlankTarget, false);
    // The point is where the target would sit in a row that shows no such control. Row 0 has no
    // delete icon, and the row in use (row 1 with setting 1) has no use button, so the cursor must
    // stay an arrow.
    multi("where row 0's delete would be", -1, 0, DeleteTarget, false);
    multi("where the used row's use button would be", 1, 1, UseTarget, false);
}

void TestListViews::cursorFollowsTargets()
{
    QFETCH(int, kind);
    QFETCH(int, setting);
    QFETCH(int, row);
    QFETCH(int, from);
    QFETCH(int, target);
    QFETCH(bool, hand);

    // Every case uses an 800-pixel-wide view, so the row geometry is the same across the data
    // rows.
    const std::unique_ptr<ShownView> view = show(kind, 800, setting);
    QVERIFY(QTest::qWaitForWindowExposed(&view->list()));

    expectCursorTurn(view->list(), view->at(row, RowTarget(from)), view->at(row, RowTarget(target)),
                     hand);
}

void TestListViews::longNameStaysInRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("hovered");

    const std::pair<const char *, int> kinds[] = {
        {"play list", PlayListView}, {"video list", VideoListView}, {"multi list", MultiListView}};
    for (const auto &kind : kinds) {
        QTest::newRow(qPrintable(QStringLiteral("%1, plain").arg(QLatin1String(kind.first))))
            << kind.second << false;
        QTest::newRow(
            qPrintable(QStringLiteral("%1, under the mouse").arg(QLatin1String(kind.first))))
            << kind.second << true;
    }
}

void TestListViews::longNameStaysInRow()
{
    QFETCH(int, kind);
    QFETCH(bool, hovered);

    // The row is the second 58-pixel band, 300 pixels wide, of a 1600x174 image. Changed pixels
    // inside it and none outside mean the long name stayed within its row.
    const QRect row(0, 58, 300, 58);
    const QSize size(1600, 174);
    const QStyle::State state = hovered ? QStyle::State_MouseOver : QStyle::State_None;
    QImage image;
    switch (kind) {
    case PlayListView:
        image = paintPlayListLongName(row, size, state);
        break;
    case VideoListView:
        image = paintVideoListLongName(row, size, state);
        break;
    default:
        image = paintMultiListLongName(row, size, state);
    }
    QVERIFY(untouchedOutside(image, row));
    QVERIFY(!untouched(image, row));
}

QTEST_MAIN(TestListViews)
