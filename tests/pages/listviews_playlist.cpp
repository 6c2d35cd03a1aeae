/*
 * Tests for the play list view, its row delegate and its row geometry. A fixture builds a shown
 * view holding three records, finds each clickable target from PlayListRowGeometry, and sends a
 * hover followed by a click or double click there. The tests then check the records, that the
 * model matches them, the emitted signals, the debug lines printed and the playing row. Other
 * tests drive a standalone delegate through paintRow and compare pixels against the same geometry.
 * Two helpers at the end let shared list view tests build this view and paint a long-named row.
 */
#include "debuglines.h"
#include "listviewtest.h"
#include "playlist.h"
#include "playlistdelegate.h"
#include "playlistrecords.h"
#include "playlistrowgeometry.h"
#include "tst_listviews.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// How act delivers input at a point; the data rows store it as an int and cast it back.
enum Action
{
    Click,
    DoubleClick
};

// The exact debug line printed when an index is rejected; tests count it or take it as the only
// line.
const QString OutOfRange = QStringLiteral("Wrong parameter, index is out of range");

// Default records; the third argument is the cycle count, so rows start at 0, 1 and 5 cycles. That
// lets minus on row 0 go below zero and plus on row 2 run past 5. Later tests compare against it
// to show that nothing changed.
QList<PlayListItem> threeRecords()
{
    return {item("alpha.mp4", "12.5M", 0), item("beta.mp4", "3.1M", 1),
            item("gamma.mp4", "700K", 5)};
}

// A play list view set up the way the playlist page sets it up.
struct PlayListFixture : ListViewFixture<PlayList>
{
    // The mode is set before the records are loaded. The view is shown so that tests can wait for
    // it to be exposed before clicking.
    explicit PlayListFixture(int width, PlayListDelegateMode mode = PlayListMode,
                             const QList<PlayListItem> &records = threeRecords())
        : ListViewFixture(width)
    {
        view.setMode(mode);
        // A playing index of -1 is rejected as out of range, so the view starts with no playing
        // row.
        view.refresh(QStringLiteral("list.txt"), records, -1);
        view.show();
    }

    // Recomputed from the row's current rectangle and name each time. The play picture follows the
    // name's width, so after a move the same row number has different targets.
    PlayListRowGeometry geometry(int row) const
    {
        return PlayListRowGeometry::compute(rowRect(row), view.items().at(row).name);
    }

    // Turns a row and target kind into a viewport point inside that target's rectangle.
    QPoint at(int row, RowTarget target) const { return targetIn(geometry(row), target); }

    // Moves the pointer to the point before pressing, so each press arrives after a move over the
    // same spot, as with a real mouse.
    void act(Action action, const QPoint &pos)
    {
        QWidget *vp = view.viewport();
        hoverAt(vp, pos);
        if (action == Click) {
            QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, pos);
        } else {
            doubleClickAt(vp, pos);
        }
    }

    // True when the model's ItemRole data holds the same records as items(), so the list and the
    // model have not drifted apart.
    bool modelInStep() const { return modelHolds(view.items(), PlayList::ItemRole); }
};

} // namespace

// Columns: view width, delegate mode, target kind, row, action and how often it repeats. Then the
// expected records, the number of changed signals, the deleted and played rows, and one debug line
// with its expected count. An empty line means the count is not checked.
void TestListViews::playList_clickTargets_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("times");
    QTest::addColumn<QList<PlayListItem>>("records");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QList<int>>("played");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("lines");

    const PlayListItem a = item("alpha.mp4", "12.5M", 0);
    const PlayListItem b = item("beta.mp4", "3.1M", 1);
    const PlayListItem c = item("gamma.mp4", "700K", 5);
    // Returns a copy of a record with a different cycle count; the originals stay untouched for
    // the other rows.
    auto cycles = [](PlayListItem it, int n) {
        it.cycles = n;
        return it;
    };
    const QList<PlayListItem> same{a, b, c};
    // Spelled exactly as the view prints them, since they are matched as whole lines.
    const QString add = QStringLiteral("Tesk cycles add button pressed");
    const QString reduce = QStringLiteral("Tesk cycles reduce button pressed");
    const QString up = QStringLiteral("Tesk index up button pressed");
    const QString down = QStringLiteral("Tesk index down button pressed");
    const QList<int> none;

    // Every case runs at two widths, because the layout divides the width into thirds.
    for (int width : {640, 1000}) {
        auto row = [width](const char *name) -> QTestData & { return rowAtWidth(name, width); };
        const int pl = PlayListMode;
        const int ed = EditListMode;
        // Row 1 starts at 1 cycle; one click gives 2 cycles, one changed signal and one add line.
        row("plus adds one") << pl << int(CyclesAddTarget) << 1 << int(Click) << 1
                             << QList<PlayListItem>{a, cycles(b, 2), c} << 1 << none << none << add
                             << 1;
        row("plus has no upper bound")
            << pl << int(CyclesAddTarget) << 2 << int(Click) << 3
            << QList<PlayListItem>{a, b, cycles(c, 8)} << 3 << none << none << add << 3;
        // A double click delivers two presses on the box, so 1 becomes 3 and changed fires twice.
        row("double click on plus counts twice")
            << pl << int(CyclesAddTarget) << 1 << int(DoubleClick) << 1
            << QList<PlayListItem>{a, cycles(b, 3), c} << 2 << none << none << add << 2;
        row("minus from 1 to 0") << pl << int(CyclesReduceTarget) << 1 << int(Click) << 1
                                 << QList<PlayListItem>{a, cycles(b, 0), c} << 1 << none << none
                                 << reduce << 1;
        // Row 0 starts at 0, so one press on minus takes it to -1.
        row("minus from 0 to -1") << pl << int(CyclesReduceTarget) << 0 << int(Click) << 1
                                  << QList<PlayListItem>{cycles(a, -1), b, c} << 1 << none << none
                                  << reduce << 1;
        // Three presses still leave -1, yet each press emits changed and prints its line, three of
        // each.
        row("minus stops at -1") << pl << int(CyclesReduceTarget) << 0 << int(Click) << 3
                                 << QList<PlayListItem>{cycles(a, -1), b, c} << 3 << none << none
                                 << reduce << 3;
        row("up on row 1 swaps rows 0 and 1")
            << pl << int(UpTarget) << 1 << int(Click) << 1 << QList<PlayListItem>{b, a, c} << 1
            << none << none << up << 1;
        row("up on row 2") << pl << int(UpTarget) << 2 << int(Click) << 1
                           << QList<PlayListItem>{a, c, b} << 1 << none << none << up << 1;
        // Row 0 has nothing above it; the order stays the same, but changed and the up line still
        // come once.
        row("up on row 0 changes nothing but counts")
            << pl << int(UpTarget) << 0 << int(Click) << 1 << same << 1 << none << none << up << 1;
        row("down on row 0") << pl << int(DownTarget) << 0 << int(Click) << 1
                             << QList<PlayListItem>{b, a, c} << 1 << none << none << down << 1;
        row("down on the last row changes nothing but counts")
            << pl << int(DownTarget) << 2 << int(Click) << 1 << same << 1 << none << none << down
            << 1;
        // The press only emits itemDeleted with the row. The records stay as they were, and
        // removal is left to deleteItem.
        row("delete announces and keeps the row")
            << pl << int(DeleteTarget) << 2 << int(Click) << 1 << same << 0 << QList<int>{2} << none
            << QString() << 0;
        // The second press of a double click does not announce a second deletion.
        row("double click on delete asks once")
            << pl << int(DeleteTarget) << 1 << int(DoubleClick) << 1 << same << 0 << QList<int>{1}
            << none << QString() << 0;
        // Emits itemPlayed with the row, and the row becomes playingIndex, which is checked at the
        // end of the test.
        row("play picture") << pl << int(PlayTarget) << 1 << int(Click) << 1 << same << 0 << none
                            << QList<int>{1} << QString() << 0;
        row("double click on play picture plays once")
            << pl << int(PlayTarget) << 2 << int(DoubleClick) << 1 << same << 0 << none
            << QList<int>{2} << QString() << 0;
        // A single press on the name has no effect, while a double click there plays the row.
        row("press on the name does nothing") << pl << int(NameTarget) << 0 << int(Click) << 1
                                              << same << 0 << none << none << QString() << 0;
        row("double click on the name plays once")
            << pl << int(NameTarget) << 0 << int(DoubleClick) << 1 << same << 0 << none
            << QList<int>{0} << QString() << 0;
        row("double click on the row number plays")
            << pl << int(NumberTarget) << 2 << int(DoubleClick) << 1 << same << 0 << none
            << QList<int>{2} << QString() << 0;
        // In edit mode the cycle, move and delete targets act just as in play mode.
        row("edit: plus works") << ed << int(CyclesAddTarget) << 0 << int(Click) << 1
                                << QList<PlayListItem>{cycles(a, 1), b, c} << 1 << none << none
                                << add << 1;
        row("edit: down works") << ed << int(DownTarget) << 1 << int(Click) << 1
                                << QList<PlayListItem>{a, c, b} << 1 << none << none << down << 1;
        row("edit: delete works") << ed << int(DeleteTarget) << 0 << int(Click) << 1 << same << 0
                                  << QList<int>{0} << none << QString() << 0;
        // Edit mode does not paint the play picture, yet a press in its area still emits
        // itemPlayed.
        row("edit: press on the hidden play area still reports")
            << ed << int(PlayTarget) << 1 << int(Click) << 1 << same << 0 << none << QList<int>{1}
            << QString() << 0;
        row("edit: double click on the name plays once")
            << ed << int(NameTarget) << 2 << int(DoubleClick) << 1 << same << 0 << none
            << QList<int>{2} << QString() << 0;
    }
}

void TestListViews::playList_clickTargets()
{
    QFETCH(int, width);
    QFETCH(int, mode);
    QFETCH(int, target);
    QFETCH(int, row);
    QFETCH(int, action);
    QFETCH(int, times);
    QFETCH(QList<PlayListItem>, records);
    QFETCH(int, changes);
    QFETCH(QList<int>, deleted);
    QFETCH(QList<int>, played);
    QFETCH(QString, line);
    QFETCH(int, lines);

    // A fresh fixture per case, so every case starts from threeRecords with no playing row.
    PlayListFixture f(width, static_cast<PlayListDelegateMode>(mode));
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    // The geometry cases assume 58-pixel rows; this catches a view that lays rows out differently.
    QCOMPARE(f.rowRect(row).height(), 58);
    QSignalSpy changedSpy(&f.view, &PlayList::changed);
    QSignalSpy deletedSpy(&f.view, &PlayList::itemDeleted);
    QSignalSpy playedSpy(&f.view, &PlayList::itemPlayed);
    // Created after setup, so only lines printed by the clicks below are counted.
    DebugLines debug;

    // The target is looked up again each time: a move shifts the row's name.
    for (int i = 0; i < times; ++i)
        f.act(static_cast<Action>(action), f.at(row, RowTarget(target)));

    QCOMPARE(f.view.items(), records);
    QVERIFY(f.modelInStep());
    QCOMPARE(changedSpy.count(), changes);
    QCOMPARE(signedIndices(deletedSpy), deleted);
    QCOMPARE(signedIndices(playedSpy), played);
    if (!line.isEmpty())
        QCOMPARE(debug.count(line), lines);
    // The last played row should be marked; with no play signal the mark stays at -1.
    const int expectedPlaying = played.isEmpty() ? -1 : played.last();
    QCOMPARE(int(f.view.playingIndex()), expectedPlaying);
}

// Reads the delegate's mark from inside the itemPlayed handler. This shows the row is marked
// before the signal goes out, so listeners painting on it see the new row.
void TestListViews::playList_playMarksRowBeforeAnnouncing()
{
    PlayListFixture f(800);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    auto *delegate = static_cast<PlayListDelegate *>(f.view.itemDelegate());
    // -2 is neither a row nor the -1 "none", so a signal that never fires fails the comparison.
    int markedWhenAnnounced = -2;
    connect(&f.view, &PlayList::itemPlayed, this,
            [&] { markedWhenAnnounced = delegate->playingItemIndex(); });

    f.act(Click, f.at(2, PlayTarget));
    QCOMPARE(markedWhenAnnounced, 2);

    f.act(Click, f.at(0, PlayTarget));
    QCOMPARE(markedWhenAnnounced, 0);
    // A second play moves the mark from row 2 to row 0 instead of adding one.
    QCOMPARE(delegate->playingItemIndex(), 0);
}

// With tracking turned on the way the page does it, a move without a button
// arrives through the platform and reaches the row's targets.
void TestListViews::playList_trackedMoveReachesRows()
{
    // The cursor becomes a pointing hand over a cycle box and an arrow over the name. QTRY is used
    // because a buttonless move reaches the view through the event loop.
    PlayListFixture f(800);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QVERIFY(f.view.viewport()->hasMouseTracking());

    QTest::mouseMove(f.view.viewport(), f.at(1, CyclesAddTarget));
    QTRY_COMPARE(f.view.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(f.view.viewport(), f.at(1, NameTarget));
    QTRY_COMPARE(f.view.cursor().shape(), Qt::ArrowCursor);
}

// Each of six operations is tried with -1, with 3 (one past the last of three rows) and with 100.
void TestListViews::playList_outOfRangeIndex_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("index");

    for (const char *op : {"cycles up", "cycles down", "move up", "move down", "play", "delete"}) {
        for (int index : {-1, 3, 100}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(op).arg(index)))
                << QString::fromLatin1(op) << index;
        }
    }
}

// Each rejected call returns 2 and prints the out-of-range line as the only debug output. Records,
// model, playing index and delegate mark all stay as they were.
void TestListViews::playList_outOfRangeIndex()
{
    QFETCH(QString, operation);
    QFETCH(int, index);

    PlayListFixture f(800);
    // Marks row 1 first, so a rejected call can be seen not to move or clear the mark.
    f.view.setPlayingItem(1);
    auto *delegate = static_cast<PlayListDelegate *>(f.view.itemDelegate());
    DebugLines debug;

    int result = -1;
    if (operation == "cycles up")
        result = f.view.changeItemCycles(index, true);
    else if (operation == "cycles down")
        result = f.view.changeItemCycles(index, false);
    else if (operation == "move up")
        result = f.view.changeItemIndex(index, true);
    else if (operation == "move down")
        result = f.view.changeItemIndex(index, false);
    else if (operation == "play")
        result = f.view.setPlayingItem(static_cast<signed char>(index));
    else if (operation == "delete")
        result = f.view.deleteItem(static_cast<signed char>(index));

    QCOMPARE(result, 2);
    QCOMPARE(debug.taken(), QStringList{OutOfRange});
    QCOMPARE(f.view.items(), threeRecords());
    QVERIFY(f.modelInStep());
    QCOMPARE(int(f.view.playingIndex()), 1);
    QCOMPARE(delegate->playingItemIndex(), 1);
}

// Columns: the playing index passed to refresh, the expected result and the row the delegate marks
// afterwards.
void TestListViews::playList_refreshMarksPlayingRow_data()
{
    QTest::addColumn<int>("playing");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("marked");

    QTest::newRow("row 1") << 1 << int(PlayList::RowDone) << 1;
    QTest::newRow("last row") << 2 << int(PlayList::RowDone) << 2;
    QTest::newRow("none") << -1 << int(PlayList::RowOutOfRange) << -1;
    QTest::newRow("past the end") << 3 << int(PlayList::RowOutOfRange) << -1;
    // 256 would wrap onto row 0 if it were narrowed blindly.
    QTest::newRow("beyond a signed byte") << 256 << int(PlayList::RowOutOfRange) << -1;
    // Far below -1 is rejected too, rather than wrapping onto a real row.
    QTest::newRow("far below") << -255 << int(PlayList::RowOutOfRange) << -1;
}

// Row 0 is marked before refresh. An out-of-range index must clear that mark to -1 instead of
// keeping it, while the new name and records are still taken.
void TestListViews::playList_refreshMarksPlayingRow()
{
    QFETCH(int, playing);
    QFETCH(int, result);
    QFETCH(int, marked);

    PlayListFixture f(800);
    auto *delegate = static_cast<PlayListDelegate *>(f.view.itemDelegate());
    f.view.setPlayingItem(0);
    DebugLines debug;

    QCOMPARE(f.view.refresh(QStringLiteral("other.txt"), threeRecords(), playing), result);
    QCOMPARE(f.view.name(), QStringLiteral("other.txt"));
    QCOMPARE(f.view.items(), threeRecords());
    QVERIFY(f.modelInStep());
    QCOMPARE(delegate->playingItemIndex(), marked);
    // Cases that expect a nonzero result expect exactly one out-of-range line; rows 1 and 2 expect
    // none.
    QCOMPARE(debug.count(OutOfRange), result == 0 ? 0 : 1);
}

// Clear empties the records and the model and drops the mark, but keeps the list's name. addItems
// and addItem then append, and deleteItem really removes a row, unlike a press on the delete icon.
void TestListViews::playList_clearKeepsNameAndUnmarks()
{
    PlayListFixture f(800);
    auto *delegate = static_cast<PlayListDelegate *>(f.view.itemDelegate());
    QCOMPARE(f.view.setPlayingItem(2), int(PlayList::RowDone));

    f.view.clear();
    QVERIFY(f.view.items().isEmpty());
    QCOMPARE(f.view.model()->rowCount(), 0);
    QCOMPARE(delegate->playingItemIndex(), -1);
    QCOMPARE(f.view.name(), QStringLiteral("list.txt"));

    f.view.addItems({item("one.mp4", "1M", 1)});
    f.view.addItem(item("two.mp4", "2M", 2));
    QCOMPARE(f.view.items(),
             (QList<PlayListItem>{item("one.mp4", "1M", 1), item("two.mp4", "2M", 2)}));
    QVERIFY(f.modelInStep());
    QCOMPARE(f.view.deleteItem(0), int(PlayList::RowDone));
    QCOMPARE(f.view.items(), QList<PlayListItem>{item("two.mp4", "2M", 2)});
    QVERIFY(f.modelInStep());
}

// Columns: the row to click, the target, how many delete and play signals should follow, the row's
// cycles afterwards and whether the out-of-range line appears.
void TestListViews::playList_rowsBeyondSignedByte_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("deletedCount");
    QTest::addColumn<int>("playedCount");
    QTest::addColumn<int>("cyclesAfter");
    QTest::addColumn<bool>("outOfRangeLine");

    // Cycles end at 1 in every case except plus on row 150, which goes from 1 to 2.
    QTest::newRow("delete on row 127") << 127 << int(DeleteTarget) << 1 << 0 << 1 << false;
    QTest::newRow("play on row 127") << 127 << int(PlayTarget) << 0 << 1 << 1 << false;
    // Rows 128 to 255 travel as one byte that the page reads back unsigned.
    QTest::newRow("delete on row 150") << 150 << int(DeleteTarget) << 1 << 0 << 1 << false;
    QTest::newRow("play on row 150") << 150 << int(PlayTarget) << 0 << 1 << 1 << false;
    QTest::newRow("delete on row 255") << 255 << int(DeleteTarget) << 1 << 0 << 1 << false;
    QTest::newRow("play on row 255") << 255 << int(PlayTarget) << 0 << 1 << 1 << false;
    // Past one byte the row would arrive as another one.
    QTest::newRow("delete on row 256") << 256 << int(DeleteTarget) << 0 << 0 << 1 << true;
    QTest::newRow("play on row 256") << 256 << int(PlayTarget) << 0 << 0 << 1 << true;
    QTest::newRow("plus on row 150") << 150 << int(CyclesAddTarget) << 0 << 0 << 2 << false;
}

// Builds 300 one-cycle rows and scrolls the tested row into view. It then checks that the target
// point lies inside the viewport before clicking.
void TestListViews::playList_rowsBeyondSignedByte()
{
    QFETCH(int, row);
    QFETCH(int, target);
    QFETCH(int, deletedCount);
    QFETCH(int, playedCount);
    QFETCH(int, cyclesAfter);
    QFETCH(bool, outOfRangeLine);

    QList<PlayListItem> many;
    for (int i = 0; i < 300; ++i)
        many.append(item(QStringLiteral("clip%1.mp4").arg(i), QStringLiteral("1M"), 1));
    PlayListFixture f(800, PlayListMode, many);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.view.scrollTo(f.view.model()->index(row, 0));
    QVERIFY(f.view.viewport()->rect().contains(f.at(row, RowTarget(target))));
    QSignalSpy deletedSpy(&f.view, &PlayList::itemDeleted);
    QSignalSpy playedSpy(&f.view, &PlayList::itemPlayed);
    DebugLines debug;

    f.act(Click, f.at(row, RowTarget(target)));

    QCOMPARE(deletedSpy.count(), deletedCount);
    QCOMPARE(playedSpy.count(), playedCount);
    // quint8 keeps the low byte, so a signal value of -106 reads back as 150; rows up to 255
    // compare equal to the clicked row.
    auto asByte = [](const QList<int> &rows) {
        QList<int> out;
        for (int r : rows)
            out << quint8(r);
        return out;
    };
    if (deletedCount)
        QCOMPARE(asByte(signedIndices(deletedSpy)), QList<int>{row});
    if (playedCount) {
        QCOMPARE(asByte(signedIndices(playedSpy)), QList<int>{row});
        // The view itself keeps the full row number even though the signal carries one byte.
        QCOMPARE(f.view.playingIndex(), row);
    }
    QCOMPARE(f.view.items().at(row).cycles, cyclesAfter);
    // Row 256 prints the line and emits nothing; rows up to 255 print nothing.
    QCOMPARE(debug.count(OutOfRange), outOfRangeLine ? 1 : 0);
    // Painting still works after a click on a high row.
    QVERIFY(!f.view.grab().isNull());
}

// With no records, clicks and double clicks where row 0's cycle, delete and play targets would be
// emit nothing and painting still works.
void TestListViews::playList_emptyView()
{
    PlayListFixture f(800, PlayListMode, {});
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QSignalSpy changedSpy(&f.view, &PlayList::changed);
    QSignalSpy playedSpy(&f.view, &PlayList::itemPlayed);
    QSignalSpy deletedSpy(&f.view, &PlayList::itemDeleted);

    // Where row 0's targets would be.
    const PlayListRowGeometry g = PlayListRowGeometry::compute(QRect(0, 0, 800, 58), QString());
    // Both a click and a double click at each point, so neither press pattern reaches a missing
    // row.
    for (const QPoint &p : {g.cyclesAdd.center(), g.remove.center(), g.play.center()}) {
        f.act(Click, p);
        f.act(DoubleClick, p);
    }
    QCOMPARE(changedSpy.count(), 0);
    QCOMPARE(playedSpy.count(), 0);
    QCOMPARE(deletedSpy.count(), 0);
    QVERIFY(!f.view.grab().isNull());
}

void TestListViews::playList_geometryArithmetic_data()
{
    QTest::addColumn<QRect>("row");
    QTest::addColumn<QRect>("size");
    QTest::addColumn<QRect>("cycles");
    QTest::addColumn<QRect>("plus");
    QTest::addColumn<QRect>("minus");
    QTest::addColumn<QRect>("remove");
    QTest::addColumn<QRect>("up");
    QTest::addColumn<QRect>("down");

    // t = (W - 100) / 3, k = (W - 100) / 6, both truncated.
    QTest::newRow("800 at the top")
        << QRect(0, 0, 800, 58) << QRect(233, 0, 233, 58) << QRect(466, 0, 233, 58)
        << QRect(595, 20, 20, 17) << QRect(550, 20, 20, 17) << QRect(765, 16, 25, 25)
        << QRect(710, 19, 20, 19) << QRect(735, 19, 20, 19);
    // At 641 wide, t = 541 / 3 = 180, so size starts at 180 and cycles at 360. Delete sits 35 from
    // the right edge, at 606.
    QTest::newRow("641 third row")
        << QRect(0, 116, 641, 58) << QRect(180, 116, 180, 58) << QRect(360, 116, 180, 58)
        << QRect(465, 136, 20, 17) << QRect(420, 136, 20, 17) << QRect(606, 132, 25, 25)
        << QRect(551, 135, 20, 19) << QRect(576, 135, 20, 19);
    // In a 60-high row size and cycles keep height 58, but centred boxes move down by half the
    // extra height. Plus is at 5 + (60 - 17) / 2 = 26 instead of 5 + 20, and minus stays 45 left
    // of plus as in every case here.
    QTest::newRow("shifted 60 high")
        << QRect(10, 5, 1000, 60) << QRect(310, 5, 300, 58) << QRect(610, 5, 300, 58)
        << QRect(775, 26, 20, 17) << QRect(730, 26, 20, 17) << QRect(975, 22, 25, 25)
        << QRect(920, 25, 20, 19) << QRect(945, 25, 20, 19);
}

// Checks every rectangle and marker position computed for a row against fixed numbers, and the
// name and play rectangles against the font metrics.
void TestListViews::playList_geometryArithmetic()
{
    QFETCH(QRect, row);
    QFETCH(QRect, size);
    QFETCH(QRect, cycles);
    QFETCH(QRect, plus);
    QFETCH(QRect, minus);
    QFETCH(QRect, remove);
    QFETCH(QRect, up);
    QFETCH(QRect, down);

    const QString name = QStringLiteral("clip.mp4");
    // Drawn in a font smaller than the 8-point minimum, the name's rectangle
    // is the minimum.
    QFont drawing;
    drawing.setPointSize(6);
    const PlayListRowGeometry g = PlayListRowGeometry::compute(row, name, drawing);
    QCOMPARE(g.size, size);
    QCOMPARE(g.cycles, cycles);
    QCOMPARE(g.cyclesAdd, plus);
    QCOMPARE(g.cyclesReduce, minus);
    QCOMPARE(g.remove, remove);
    QCOMPARE(g.up, up);
    QCOMPARE(g.down, down);
    // The row number column is 30 wide and 58 high from the row's corner, whatever the row's
    // width.
    QCOMPARE(g.number, QRect(row.x(), row.y(), 30, 58));

    // The name is measured in an 8-point default font, whatever the painter uses.
    QFont font;
    font.setPointSize(8);
    const QRect bounds = QFontMetrics(font).boundingRect(name);
    QCOMPARE(g.name, QRectF(row.x() + 90, row.y() + (row.height() - bounds.height()) / 2,
                            bounds.width() + 27, bounds.height() + 5));
    // The play picture starts where the name rectangle ends, 90 + text width + 27, and is a 23
    // square centred vertically.
    QCOMPARE(g.play,
             QRect(row.x() + 90 + bounds.width() + 27, row.y() + (row.height() - 23) / 2, 23, 23));
    QCOMPARE(g.videoMarker(17), QPoint(row.x() + 56, row.y() + 20));
    QCOMPARE(g.playingMarker(10), QPoint(row.x() + 35, row.y() + 24));
}

// Columns: width, delegate mode and whether row 0 is the playing row; each case runs at two
// widths.
void TestListViews::playList_paintsPicturesWhereGeometrySays_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("playing");

    for (int width : {640, 1000}) {
        rowAtWidth("plain", width) << int(PlayListMode) << false;
        rowAtWidth("playing", width) << int(PlayListMode) << true;
        rowAtWidth("edit, playing row", width) << int(EditListMode) << true;
    }
}

// Paints one row at y 58 into an image three rows high, so untouchedOutside can catch drawing
// beyond the row.
void TestListViews::playList_paintsPicturesWhereGeometrySays()
{
    QFETCH(int, width);
    QFETCH(int, mode);
    QFETCH(bool, playing);

    QStandardItemModel model;
    appendCell(model, QVariant::fromValue(item("clip.mp4", "4M", 2)), PlayList::ItemRole);
    PlayListDelegate delegate;
    delegate.setMode(static_cast<PlayListDelegateMode>(mode));
    delegate.setPlayingItemIndex(playing ? 0 : -1);

    const QRect row(0, 58, width, 58);
    const QImage image = paintRow(delegate, model.index(0, 0), row, QSize(width, 174));
    const PlayListRowGeometry g = PlayListRowGeometry::compute(row, QStringLiteral("clip.mp4"));

    QVERIFY(showsPicture(image, g.remove, QStringLiteral("icon_fileItemDelete.png")));
    // The selected video marker and the voice icon show only for the playing row in play mode;
    // edit mode always shows the unselected marker.
    const bool marked = playing && mode == PlayListMode;
    const QRect marker(g.videoMarker(17), QSize(24, 17));
    QVERIFY(showsPicture(image, marker,
                         marked ? QStringLiteral("icon_videoSelect.png")
                                : QStringLiteral("icon_videoUnselect.png")));
    const QRect voice(g.playingMarker(10), QSize(16, 10));
    if (marked)
        QVERIFY(showsPicture(image, voice, QStringLiteral("icon_ListVoice.png")));
    else
        QVERIFY(untouched(image, voice));
    // Targets that only hover shows.
    QVERIFY(untouched(image, g.up));
    QVERIFY(untouched(image, g.play));
    QVERIFY(untouchedOutside(image, row));
}

void TestListViews::playList_hoverPaintsTargets_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("play list") << int(PlayListMode);
    QTest::newRow("edit list") << int(EditListMode);
}

// Paints one row as if under the mouse and checks that the hover-only targets appear on the blue
// wash.
void TestListViews::playList_hoverPaintsTargets()
{
    QFETCH(int, mode);

    QStandardItemModel model;
    appendCell(model, QVariant::fromValue(item("clip.mp4", "4M", 2)), PlayList::ItemRole);
    PlayListDelegate delegate;
    delegate.setMode(static_cast<PlayListDelegateMode>(mode));

    const QRect row(0, 0, 800, 58);
    const QImage image =
        paintRow(delegate, model.index(0, 0), row, QSize(800, 58), QStyle::State_MouseOver);
    const PlayListRowGeometry g = PlayListRowGeometry::compute(row, QStringLiteral("clip.mp4"));

    // Under the mouse the row is washed blue, and the arrows lie on the wash.
    QImage wash(1, 1, QImage::Format_ARGB32_Premultiplied);
    wash.fill(rowBackground());
    QPainter(&wash).fillRect(wash.rect(), QColor(0, 129, 253, 50));
    const QColor washed = wash.pixelColor(0, 0);
    QCOMPARE(image.pixelColor(g.number.center().x(), 3), washed);
    QVERIFY(showsPictureOn(image, g.up, QStringLiteral("icon_upUnselect.png"), washed));
    QVERIFY(showsPictureOn(image, g.down, QStringLiteral("icon_downUnselect.png"), washed));
    // The grey play picture appears on hover only in play list mode.
    QCOMPARE(showsPictureOn(image, g.play, QStringLiteral("play-gray.png"), washed),
             mode == PlayListMode);
    // The boxes' outlines lie on the edge pixels of the areas that take the press.
    for (const QRect &box : {g.cyclesAdd, g.cyclesReduce}) {
        QVERIFY(image.pixelColor(box.topLeft()) != washed);
        QVERIFY(image.pixelColor(box.bottomRight()) != washed);
        QCOMPARE(image.pixelColor(box.right() + 1, box.center().y()), washed);
        QCOMPARE(image.pixelColor(box.center().x(), box.bottom() + 1), washed);
    }
}

// Data under ItemRole that is not a PlayListItem paints the same as a default record, while a real
// record paints differently.
void TestListViews::playList_foreignDataPaintsDefaultRecord()
{
    QStandardItemModel model;
    appendCell(model, QStringLiteral("not a record"), PlayList::ItemRole);
    appendCell(model, QVariant::fromValue(PlayListItem()), PlayList::ItemRole);
    appendCell(model, QVariant::fromValue(item("clip.mp4", "4M", 7)), PlayList::ItemRole);
    PlayListDelegate delegate;

    // Same row number for all three, so only the record can make a difference.
    const QRect row(0, 0, 800, 58);
    auto render = [&](int r) { return paintRow(delegate, model.index(r, 0), row, QSize(800, 58)); };
    QImage fromForeign = render(0);
    QImage fromDefault = render(1);
    QImage fromReal = render(2);
    // The number column is painted over in all three images before comparing, so only what lies
    // right of it takes part.
    const QRect number(0, 0, 30, 58);
    QPainter(&fromForeign).fillRect(number, rowBackground());
    QPainter(&fromDefault).fillRect(number, rowBackground());
    QPainter(&fromReal).fillRect(number, rowBackground());
    QCOMPARE(fromForeign, fromDefault);
    QVERIFY(fromReal != fromDefault);

    // An invalid index paints nothing.
    QVERIFY(untouched(paintRow(delegate, QModelIndex(), row, QSize(800, 58)), row));
}

// The play picture follows the name; a name as long as the row puts it under
// the targets at the row's end, whose clicks must still be theirs.
void TestListViews::playList_longNameLeavesTargetsTheirClicks_data()
{
    // Columns: the target kind, the expected deleted rows and the expected changed count.
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<int>("changes");
    QTest::newRow("delete icon") << int(DeleteTarget) << QList<int>{1} << 0;
    QTest::newRow("up arrow") << int(UpTarget) << QList<int>{} << 1;
    QTest::newRow("down arrow") << int(DownTarget) << QList<int>{} << 1;
}

// Uses the shortest name, grown one 'n' at a time up to 400 characters, whose play rectangle in
// the view's font covers the target. A click there must reach the target and never emit
// itemPlayed.
void TestListViews::playList_longNameLeavesTargetsTheirClicks()
{
    QFETCH(int, target);
    QFETCH(QList<int>, deleted);
    QFETCH(int, changes);
    PlayListFixture f(640);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QPoint pos = f.at(1, RowTarget(target));
    // The shortest name whose play picture, as drawn, covers the target.
    QString name = QStringLiteral(".mp4");
    while (name.size() < 400 &&
           !PlayListRowGeometry::compute(f.rowRect(1), name, f.view.font()).play.contains(pos))
        name.prepend(QLatin1Char('n'));
    QVERIFY2(name.size() < 400, "no name puts the play picture under the target");
    QList<PlayListItem> records = threeRecords();
    records[1].name = name;
    // Reloads with the long name on row 1. The target point was taken before the name was set and
    // stays valid, since only the play rectangle moves with the name.
    f.view.refresh(QStringLiteral("list.txt"), records, -1);
    QSignalSpy deletedSpy(&f.view, &PlayList::itemDeleted);
    QSignalSpy playedSpy(&f.view, &PlayList::itemPlayed);
    QSignalSpy changedSpy(&f.view, &PlayList::changed);

    f.act(Click, pos);

    QCOMPARE(signedIndices(playedSpy), QList<int>{});
    QCOMPARE(signedIndices(deletedSpy), deleted);
    QCOMPARE(changedSpy.count(), changes);
}

namespace {

// Lets shared list view tests drive a play list fixture through the ShownView interface; it owns
// the fixture, so the view lives exactly as long as this object.
class ShownPlayList : public ShownView
{
public:
    ShownPlayList(int width, int mode) : mFixture(width, static_cast<PlayListDelegateMode>(mode)) {}

    QListView &list() override { return mFixture.view; }
    QPoint at(int row, RowTarget target) const override { return mFixture.at(row, target); }

private:
    PlayListFixture mFixture;
};

} // namespace

// Builds a shown play list at the given width and delegate mode for the shared tests.
std::unique_ptr<ShownView> showPlayList(int width, int mode)
{
    return std::make_unique<ShownPlayList>(width, mode);
}

// Paints one row whose name is 400 W's, marked as playing, with the given style state. The shared
// tests can then check what the long name does to the row's drawing.
QImage paintPlayListLongName(const QRect &row, const QSize &size, QStyle::State state)
{
    QStandardItemModel model;
    appendCell(model, QVariant::fromValue(item(QString(400, QLatin1Char('W')), "4M", 2)),
               PlayList::ItemRole);
    PlayListDelegate delegate;
    delegate.setPlayingItemIndex(0);
    return paintRow(delegate, model.index(0, 0), row, size, state);
}
