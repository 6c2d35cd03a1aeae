/*
 * Tests the playlist page's multi list: where a press on a row lands, deleting, naming and finding
 * lists, refreshing, rows past the signed-byte range, and the arithmetic of MultiListRowGeometry.
 * It also checks that the delegate paints targets where that geometry places them.
 * MultiListFixture builds a shown view and turns a row and target into a point using the same
 * geometry, so presses and painting are judged against one calculation. Presses are recorded from
 * itemButtonPressed through a signal spy, and DebugLines counts the debug output.
 */
#include "debuglines.h"
#include "listviewtest.h"
#include "multilist.h"
#include "multilistrowgeometry.h"
#include "multilistsdelegate.h"
#include "tst_listviews.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// The parts of a row a test can press; Blank is a spot inside a row that is no target.
enum Target
{
    UseButton,
    DetailIcon,
    DeleteIcon,
    Blank
};

// The names each fixture starts with unless it is given others, and the list each press test
// expects to find unchanged afterwards.
const QStringList ThreeNames{QStringLiteral("Default.txt"), QStringLiteral("Morning.txt"),
                             QStringLiteral("Evening.txt")};

// A multi list set up the way the playlist page sets it up.
struct MultiListFixture : ListViewFixture<MultiList>
{
    // Filled through refresh and shown, so rows have their real rectangles before any point is
    // computed.
    explicit MultiListFixture(int width, const QStringList &names = ThreeNames)
        : ListViewFixture(width)
    {
        view.refresh(names);
        view.show();
    }

    // The name is passed empty, so callers read only the target rectangles of this geometry, never
    // the name's.
    MultiListRowGeometry geometry(int row, int usingIndex) const
    {
        return MultiListRowGeometry::compute(rowRect(row), row, usingIndex, QString());
    }

    // Where a target is, or would be if the row were not the one in use and
    // not row 0: so that an absent target can be pressed too.
    QPoint at(int row, Target target) const
    {
        const MultiListRowGeometry shown = geometry(row, view.usingItem());
        // full is computed as if no row were in use, so it still holds the Use and Delete spots
        // that an in-use row lacks.
        const MultiListRowGeometry full = geometry(row, -1);
        switch (target) {
        // At width 800 the Use button spans x 420 to 499, so the press lands at 494, right of the
        // in-use detail icon's 439 to 463.
        case UseButton:
            // Right of where the in-use row's detail icon moves to.
            return QPoint(full.use.right() - 5, full.use.center().y());
        case DetailIcon:
            return shown.detail.center();
        case DeleteIcon:
            // Computed for row 1 with no row in use, where a Delete icon exists, so row 0 and the
            // in-use row still get a point to press.
            return MultiListRowGeometry::compute(rowRect(row), 1, -1, QString()).remove.center();
        case Blank:
            // The number column is 30 wide, so this point is 32 px from the row's left edge and 3
            // px below its top, before the name, which starts at 40.
            return QPoint(full.number.right() + 3, full.row.top() + 3);
        }
        // Reached only for a value outside the enum.
        return QPoint();
    }

    // True when the model's NameRole data matches names(), as modelHolds judges it.
    bool modelInStep() const { return modelHolds(view.names(), MultiList::NameRole); }
};

using Press = QPair<int, int>; // row, button

// The first signal argument is read as signed char and the second as the button enum, giving (row,
// button) pairs in the order they were emitted.
QList<Press> presses(const QSignalSpy &spy)
{
    QList<Press> out;
    for (const QList<QVariant> &args : spy)
        out << Press(args.at(0).value<signed char>(), args.at(1).value<Ml::MultiListsButton>());
    return out;
}

} // namespace

void TestListViews::multiList_pressTargets_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("usingIndex");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QList<Press>>("expected");
    // The debug text each reported press must print once; an empty line skips that count.
    QTest::addColumn<QString>("line");

    const QString use = QStringLiteral("rectButtonUse button pressed");
    const QString detail = QStringLiteral("detail button pressed");
    const QString del = QStringLiteral("delete button pressed");
    const QList<Press> none;

    // Each case runs at two widths, so the positions are taken from the row's width rather than
    // from fixed pixels.
    for (int width : {640, 1000}) {
        auto row = [width](const char *name) -> QTestData & { return rowAtWidth(name, width); };
        row("use on row 1") << -1 << 1 << int(UseButton) << false
                            << QList<Press>{{1, Ml::UseButton}} << use;
        row("use on row 0") << -1 << 0 << int(UseButton) << false
                            << QList<Press>{{0, Ml::UseButton}} << use;
        row("detail on row 2") << -1 << 2 << int(DetailIcon) << false
                               << QList<Press>{{2, Ml::DetailButton}} << detail;
        row("delete on row 2") << -1 << 2 << int(DeleteIcon) << false
                               << QList<Press>{{2, Ml::DeleteButton}} << del;
        // An absent target expects no press and, because a line is given, zero matching debug
        // lines.
        row("no delete on row 0") << -1 << 0 << int(DeleteIcon) << false << none << del;
        row("blank part of a row") << -1 << 1 << int(Blank) << false << none << QString();
        row("double click reports twice")
            << -1 << 1 << int(DetailIcon) << true
            << QList<Press>{{1, Ml::DetailButton}, {1, Ml::DetailButton}} << detail;
        // A usingIndex of -1 means no row is in use; from here on, one row is.
        row("in use: no use button") << 1 << 1 << int(UseButton) << false << none << use;
        row("in use: no delete icon") << 2 << 2 << int(DeleteIcon) << false << none << del;
        row("in use: detail moved left")
            << 2 << 2 << int(DetailIcon) << false << QList<Press>{{2, Ml::DetailButton}} << detail;
        row("another row keeps its targets")
            << 2 << 1 << int(DeleteIcon) << false << QList<Press>{{1, Ml::DeleteButton}} << del;
    }
}

void TestListViews::multiList_pressTargets()
{
    QFETCH(int, width);
    QFETCH(int, usingIndex);
    QFETCH(int, row);
    QFETCH(int, target);
    QFETCH(bool, doubleClick);
    QFETCH(QList<Press>, expected);
    QFETCH(QString, line);

    MultiListFixture f(width);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    // A row height other than 58 fails here, before any point is pressed.
    QCOMPARE(f.rowRect(row).height(), 58);
    f.view.setUsingItem(static_cast<signed char>(usingIndex));
    QSignalSpy spy(&f.view, &MultiList::itemButtonPressed);
    DebugLines debug;

    const QPoint at = f.at(row, static_cast<Target>(target));
    // The pointer hovers over the spot first, the way a real press follows a move.
    hoverAt(f.view.viewport(), at);
    if (doubleClick) {
        doubleClickAt(f.view.viewport(), at);
    } else {
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    QCOMPARE(presses(spy), expected);
    if (!line.isEmpty())
        QCOMPARE(debug.count(line), expected.size());
    // No press may change the list or leave the model out of step with it.
    QCOMPARE(f.view.names(), ThreeNames);
    QVERIFY(f.modelInStep());
    if (expected.isEmpty())
        QCOMPARE(f.view.cursor().shape(), Qt::ArrowCursor);
}

void TestListViews::multiList_deleteItem_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("first") << 0 << QStringList{ThreeNames[1], ThreeNames[2]};
    QTest::newRow("middle") << 1 << QStringList{ThreeNames[0], ThreeNames[2]};
    QTest::newRow("last") << 2 << QStringList{ThreeNames[0], ThreeNames[1]};
    // Out-of-range indexes, up to 127, the largest signed char, leave all three names in place.
    QTest::newRow("negative") << -1 << ThreeNames;
    QTest::newRow("one past the end") << 3 << ThreeNames;
    QTest::newRow("far past the end") << 127 << ThreeNames;
}

void TestListViews::multiList_deleteItem()
{
    QFETCH(int, index);
    QFETCH(QStringList, names);

    MultiListFixture f(800);
    // Cast to signed char; each index in the data fits without wrapping.
    f.view.deleteItem(static_cast<signed char>(index));
    QCOMPARE(f.view.names(), names);
    QVERIFY(f.modelInStep());
}

void TestListViews::multiList_playListName_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");

    QTest::newRow("first") << 0 << ThreeNames[0];
    QTest::newRow("last") << 2 << ThreeNames[2];
    QTest::newRow("past the end") << 3 << QString();
    QTest::newRow("negative") << -1 << QString();
}

void TestListViews::multiList_playListName()
{
    QFETCH(int, index);
    QFETCH(QString, name);

    MultiListFixture f(800);
    DebugLines debug;
    QCOMPARE(f.view.playListName(static_cast<signed char>(index)), name);
    // Exactly one out-of-range message when no name comes back, and none otherwise.
    QCOMPARE(debug.count(QStringLiteral("index out of range")), name.isEmpty() ? 1 : 0);
}

void TestListViews::multiList_containsIsCaseSensitive()
{
    MultiListFixture f(800);
    DebugLines debug;
    QVERIFY(f.view.contains(QStringLiteral("Morning.txt")));
    QVERIFY(!f.view.contains(QStringLiteral("morning.txt")));
    QVERIFY(!f.view.contains(QStringLiteral("Night.txt")));
    // Each of the three calls logs one line that starts with the list's prefix and names each
    // current list.
    const QStringList lines = debug.taken();
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines) {
        QVERIFY2(line.startsWith(QStringLiteral("multi list: ")), qPrintable(line));
        for (const QString &name : ThreeNames)
            QVERIFY2(line.contains(name), qPrintable(line));
    }
}

void TestListViews::multiList_refreshReplacesRows()
{
    MultiListFixture f(800);
    // A row in use and an added fourth row, so refresh has more to replace than the initial names.
    f.view.setUsingItem(1);
    f.view.addItem(QStringLiteral("Extra.txt"));
    QCOMPARE(f.view.names().size(), 4);
    QVERIFY(f.modelInStep());

    f.view.refresh({QStringLiteral("Only.txt")});
    QCOMPARE(f.view.names(), QStringList{QStringLiteral("Only.txt")});
    QVERIFY(f.modelInStep());
    // The row in use is the page's to change, not refresh's.
    QCOMPARE(int(f.view.usingItem()), 1);

    f.view.refresh({});
    // After refreshing to nothing, the model is empty, and grab shows that painting still produces
    // an image.
    QCOMPARE(f.view.model()->rowCount(), 0);
    QVERIFY(f.view.names().isEmpty());
    QVERIFY(!f.view.grab().isNull());
}

void TestListViews::multiList_rowsBeyondSignedByte()
{
    QStringList many;
    // 200 rows, past the 127 that a signed char can index.
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("List%1.txt").arg(i);
    MultiListFixture f(800, many);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QSignalSpy spy(&f.view, &MultiList::itemButtonPressed);

    // As a signed char, 150 would wrap to -106.
    for (int row : {127, 150}) {
        f.view.scrollTo(f.view.model()->index(row, 0));
        const QPoint at = f.at(row, DetailIcon);
        // After scrolling, the detail icon's point must be on screen, or the click would miss the
        // row.
        QVERIFY(f.view.viewport()->rect().contains(at));
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Row 150 cannot be named as a signed 8-bit index: it must not reach the
    // page as some other row.
    QCOMPARE(presses(spy), (QList<Press>{{127, Ml::DetailButton}}));
    QVERIFY(!f.view.grab().isNull());
}

void TestListViews::multiList_geometryArithmetic_data()
{
    QTest::addColumn<QRect>("row");
    QTest::addColumn<int>("rowIndex");
    QTest::addColumn<int>("usingIndex");
    QTest::addColumn<QRect>("use");
    QTest::addColumn<QRect>("detail");
    QTest::addColumn<QRect>("remove");

    // The expected rectangles follow one pattern. Use starts width/2 + 20 from the row's left edge
    // (800 → 420, 641 → 340, 1000 shifted by 10 → 530) and (height − 25)/2 below its top (58 → 16,
    // 61 → 18). Detail sits 99 and Delete 143 right of Use's start. Row 0 has no Delete, and the
    // row in use has neither Use nor Delete, with its Detail moved to Use's start plus 19.
    QTest::newRow("plain row") << QRect(0, 58, 800, 58) << 1 << -1 << QRect(420, 74, 80, 28)
                               << QRect(519, 74, 25, 25) << QRect(563, 74, 25, 25);
    QTest::newRow("row 0") << QRect(0, 0, 800, 58) << 0 << -1 << QRect(420, 16, 80, 28)
                           << QRect(519, 16, 25, 25) << QRect();
    QTest::newRow("row in use") << QRect(0, 58, 800, 58) << 1 << 1 << QRect()
                                << QRect(439, 74, 25, 25) << QRect();
    QTest::newRow("odd width") << QRect(0, 116, 641, 58) << 2 << 0 << QRect(340, 132, 80, 28)
                               << QRect(439, 132, 25, 25) << QRect(483, 132, 25, 25);
    QTest::newRow("shifted, 61 high") << QRect(10, 3, 1000, 61) << 3 << 1 << QRect(530, 21, 80, 28)
                                      << QRect(629, 21, 25, 25) << QRect(673, 21, 25, 25);
}

void TestListViews::multiList_geometryArithmetic()
{
    QFETCH(QRect, row);
    QFETCH(int, rowIndex);
    QFETCH(int, usingIndex);
    QFETCH(QRect, use);
    QFETCH(QRect, detail);
    QFETCH(QRect, remove);

    const QString name = QStringLiteral("Morning.txt");
    // Drawn in a font smaller than the 10-point minimum, the name's rectangle
    // is the minimum.
    QFont drawing;
    drawing.setPointSize(6);
    const MultiListRowGeometry g =
        MultiListRowGeometry::compute(row, rowIndex, usingIndex, name, drawing);
    QCOMPARE(g.use, use);
    QCOMPARE(g.detail, detail);
    QCOMPARE(g.remove, remove);
    // The number column stays 30 by 58 whatever the row's width or height, the 61-high row
    // included.
    QCOMPARE(g.number, QRect(row.x(), row.y(), 30, 58));
    // An absent target catches no point, not even its would-be corner.
    if (use.isNull())
        QVERIFY(!g.use.contains(g.use.topLeft()));

    QFont font;
    font.setPointSize(10);
    const QRect bounds = QFontMetrics(font).boundingRect(name);
    // The name rectangle starts 40 px in, is centred vertically on the 10-point text bounds, and
    // is 27 px wider and 5 px taller than those bounds.
    QCOMPARE(g.name, QRectF(row.x() + 40, row.y() + (row.height() - bounds.height()) / 2,
                            bounds.width() + 27, bounds.height() + 5));
    // The in-use text starts 5 px after the name rectangle's right edge and 12 px below its top.
    QCOMPARE(g.usingText, QPoint(row.x() + 40 + bounds.width() + 27 + 5,
                                 row.y() + (row.height() - bounds.height()) / 2 + 12));
}

void TestListViews::multiList_paintsTargetsWhereGeometrySays_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rowIndex");
    QTest::addColumn<int>("usingIndex");

    for (int width : {640, 1000}) {
        rowAtWidth("row 1", width) << 1 << -1;
        rowAtWidth("row 0", width) << 0 << -1;
        rowAtWidth("row in use", width) << 1 << 1;
    }
}

void TestListViews::multiList_paintsTargetsWhereGeometrySays()
{
    QFETCH(int, width);
    QFETCH(int, rowIndex);
    QFETCH(int, usingIndex);

    QStandardItemModel model;
    for (const QString &name : ThreeNames)
        appendCell(model, name, MultiList::NameRole);
    MultiListsDelegate delegate;
    delegate.setCurrPlayListIndex(static_cast<signed char>(usingIndex));

    const QRect row(0, 58, width, 58);
    // Painted into an image three rows high with the row in the middle, so anything drawn above or
    // below it shows up.
    const QImage image = paintRow(delegate, model.index(rowIndex, 0), row, QSize(width, 174));
    const QString name = ThreeNames.at(rowIndex);
    const MultiListRowGeometry g = MultiListRowGeometry::compute(row, rowIndex, usingIndex, name);
    // Computed as row 1 with nothing in use, which gives the spots where absent targets would
    // otherwise be drawn.
    const MultiListRowGeometry full = MultiListRowGeometry::compute(row, 1, -1, name);

    QVERIFY(showsPicture(image, g.detail, QStringLiteral("icon_detail2.png")));
    // Without a Delete icon, its would-be spot must stay untouched.
    if (g.remove.isEmpty())
        QVERIFY(untouched(image, full.remove));
    else
        QVERIFY(showsPicture(image, g.remove, QStringLiteral("icon_fileItemDelete.png")));
    // The Use button's outline passes through the middle of its top edge.
    const QPoint useTop(full.use.center().x(), full.use.top());
    // A pixel that differs from the background on the button's top edge means an outline was
    // drawn; it must appear exactly when the geometry has a Use button.
    QCOMPARE(image.pixel(useTop) != rowBackground().rgb(), !g.use.isEmpty());

    // "is using" in dark green right after the name, on the row in use only.
    bool green = false;
    // A 60 by 16 box whose baseline is the usingText point, 12 px below the box's top.
    const QRect usingArea(g.usingText.x(), g.usingText.y() - 12, 60, 16);
    for (int y = usingArea.top(); y <= usingArea.bottom() && !green; ++y) {
        for (int x = usingArea.left(); x <= usingArea.right() && !green; ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as green when its green channel exceeds both red and blue by more
            // than 40.
            green = c.green() > c.red() + 40 && c.green() > c.blue() + 40;
        }
    }
    QCOMPARE(green, rowIndex == usingIndex);
    QVERIFY(untouchedOutside(image, row));
}

void TestListViews::multiList_foreignDataPaintsNamelessRow()
{
    QStandardItemModel model;
    QStandardItem *cell = appendCell(model, 42, MultiList::NameRole);
    MultiListsDelegate delegate;

    const QRect row(0, 58, 300, 58);
    const QImage foreign = paintRow(delegate, model.index(0, 0), row, QSize(1600, 174));
    cell->setData(QString(), MultiList::NameRole);
    // An int in NameRole must paint exactly like an empty name.
    QCOMPARE(foreign, paintRow(delegate, model.index(0, 0), row, QSize(1600, 174)));
}

namespace {

// The shared suite's handle on a shown multi list. Its own targets know the
// rows where a target is absent; the shared ones map onto them.
class ShownMultiList : public ShownView
{
public:
    // The fixture builds and fills the view first, then the row in use is set.
    ShownMultiList(int width, int usingIndex) : mFixture(width)
    {
        mFixture.view.setUsingItem(static_cast<signed char>(usingIndex));
    }

    QListView &list() override { return mFixture.view; }

    QPoint at(int row, RowTarget target) const override
    {
        switch (target) {
        case UseTarget:
            return mFixture.at(row, UseButton);
        case DetailTarget:
            return mFixture.at(row, DetailIcon);
        case DeleteTarget:
            return mFixture.at(row, DeleteIcon);
        case BlankTarget:
            return mFixture.at(row, Blank);
        default:
            // Shared targets that have no multi-list counterpart go to noSuchTarget.
            return noSuchTarget();
        }
    }

private:
    MultiListFixture mFixture;
};

} // namespace

// Gives the shared suite a fixture-backed view through its base class.
std::unique_ptr<ShownView> showMultiList(int width, int usingIndex)
{
    return std::make_unique<ShownMultiList>(width, usingIndex);
}

QImage paintMultiListLongName(const QRect &row, const QSize &size, QStyle::State state)
{
    QStandardItemModel model;
    // A name of 400 'W's, far wider than any row.
    appendCell(model, QString(400, QLatin1Char('W')), MultiList::NameRole);
    MultiListsDelegate delegate;
    // Row 0 is marked in use, so the only row is painted as the one in use, in the given state.
    delegate.setCurrPlayListIndex(0);
    return paintRow(delegate, model.index(0, 0), row, size, state);
}
