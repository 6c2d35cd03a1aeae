/*
 * Tests the playlist page's video list. A fixture fills and shows a VideoList, and the tests click
 * where VideoListRowGeometry places the check box, name, number and delete icon. They then compare
 * the records, the model, the debug lines and the itemDeleted signal. The data-driven cases run at
 * widths 640 and 1000. Other tests check the geometry arithmetic directly, paint a single row
 * through VideoListDelegate into an image, or emit the delegate's button signal with out-of-range
 * indices.
 */
#include "debuglines.h"
#include "listviewtest.h"
#include "playlistrecords.h"
#include "tst_listviews.h"
#include "videolist.h"
#include "videolistdelegate.h"
#include "videolistrowgeometry.h"
#include "widgettest.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Three unticked records in row order; tests compare against this list to show that a gesture left
// the list unchanged.
QList<VideoItem> threeVideos()
{
    return {video("alpha.mp4", "12.5M"), video("beta.mp4", "3.1M"), video("gamma.mp4", "700K")};
}

// Takes the record by value, so the caller's copy stays unticked and an expected list can mix
// ticked and unticked copies of the same records.
VideoItem ticked(VideoItem v)
{
    v.selected = true;
    return v;
}

// A video list set up the way the playlist page sets it up.
struct VideoListFixture : ListViewFixture<VideoList>
{
    // clear() comes before addItems() so the view holds exactly `videos`; the window is shown so
    // the tests can wait for it to be exposed before clicking its viewport.
    explicit VideoListFixture(int width, const QList<VideoItem> &videos = threeVideos())
        : ListViewFixture(width)
    {
        view.clear();
        view.addItems(videos);
        view.show();
    }

    QPoint at(int row, RowTarget target) const
    {
        // The name goes into the geometry because it sizes the name rectangle; `row` must be a
        // valid row, since items().at() is used.
        return targetIn(VideoListRowGeometry::compute(rowRect(row), view.items().at(row).name),
                        target);
    }

    // True when the model's rows carry the same records as items(), in the same order and count,
    // so the list and its model cannot drift apart unseen.
    bool modelInStep() const { return modelHolds(view.items(), VideoList::ItemRole); }
};

VideoListDelegate *delegateOf(VideoList &view)
{
    // The static_cast relies on the view's delegate being a VideoListDelegate; tests use it to
    // emit the delegate's signal directly.
    return static_cast<VideoListDelegate *>(view.itemDelegate());
}

} // namespace

// Each case gives a gesture, the row it aims at, the records expected afterwards and how many
// checkbox-released debug lines it must log.
void TestListViews::videoList_checkBoxTogglesOnRelease_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<VideoItem>>("videos");
    QTest::addColumn<int>("lines");

    const QList<VideoItem> v = threeVideos();
    for (int width : {640, 1000}) {
        auto row = [width](const char *name) -> QTestData & { return rowAtWidth(name, width); };
        // One click on row 1's box ticks only that record and logs one line.
        row("click ticks") << "click" << 1 << QList<VideoItem>{v[0], ticked(v[1]), v[2]} << 1;
        // Ticking and then unticking leaves the list as it started, but both releases log, so two
        // lines.
        row("second click unticks") << "click twice" << 2 << v << 2;
        // The toggle follows the release point: pressing on row 0's number and releasing on its
        // box still ticks row 0.
        row("release counts, not press") << "press elsewhere, release on box" << 0
                                         << QList<VideoItem>{ticked(v[0]), v[1], v[2]} << 1;
        row("press alone does nothing") << "press on box, release elsewhere" << 0 << v << 0;
        // The view hands the delegate no release after the double click itself,
        // so a double click is one toggle, not two.
        row("double click toggles once")
            << "double click" << 2 << QList<VideoItem>{v[0], v[1], ticked(v[2])} << 1;
        // Clicking the name instead of the box changes nothing and logs nothing.
        row("click on the name does nothing") << "click name" << 1 << v << 0;
    }
}

void TestListViews::videoList_checkBoxTogglesOnRelease()
{
    QFETCH(int, width);
    QFETCH(QString, gesture);
    QFETCH(int, row);
    QFETCH(QList<VideoItem>, videos);
    QFETCH(int, lines);

    VideoListFixture f(width);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    // Every gesture assumes 58-pixel rows, the height the geometry cases below use.
    QCOMPARE(f.rowRect(row).height(), 58);
    // No gesture here may delete, so this spy must stay empty.
    QSignalSpy deleted(&f.view, &VideoList::itemDeleted);
    DebugLines debug;
    QWidget *vp = f.view.viewport();
    const QPoint box = f.at(row, CheckBoxTarget);
    // The row's number cell serves as the off-box point when press and release are split.
    const QPoint elsewhere = f.at(row, NumberTarget);

    if (gesture == "click") {
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, box);
    } else if (gesture == "click twice") {
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, box);
        // Confirms the first click took effect, so the final comparison proves the second click
        // unticked it rather than both clicks being ignored.
        QCOMPARE(f.view.items().at(row).selected, true);
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, box);
    } else if (gesture == "press elsewhere, release on box") {
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, elsewhere);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, box);
    } else if (gesture == "press on box, release elsewhere") {
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, box);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, elsewhere);
    } else if (gesture == "double click") {
        doubleClickAt(vp, box);
    } else if (gesture == "click name") {
        QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, f.at(row, NameTarget));
    }

    // Comparing the whole list also proves the other rows were left alone.
    QCOMPARE(f.view.items(), videos);
    QVERIFY(f.modelInStep());
    QCOMPARE(debug.count(QStringLiteral("Tesk checkbox released")), lines);
    QCOMPARE(deleted.count(), 0);
}

void TestListViews::videoList_selectedItemsInRowOrder()
{
    VideoListFixture f(800);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QVERIFY(f.view.selectedItems().isEmpty());

    // Row 2 is ticked before row 0, so the expected order shows that selectedItems() follows row
    // order, not click order.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(2, CheckBoxTarget));
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(0, CheckBoxTarget));

    const QList<VideoItem> v = threeVideos();
    QCOMPARE(f.view.selectedItems(), (QList<VideoItem>{ticked(v[0]), ticked(v[2])}));
}

// Each case names the row whose delete icon is clicked, the button that answers the confirmation,
// the indices itemDeleted must carry, and the debug line expected once per question.
void TestListViews::videoList_deleteAsksFirst_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QString>("line");

    for (int width : {640, 1000}) {
        auto row = [width](const char *name) -> QTestData & { return rowAtWidth(name, width); };
        row("yes") << 1 << false << int(QMessageBox::Yes) << QList<int>{1}
                   << "confirm to delete file 1";
        row("yes on row 0") << 0 << false << int(QMessageBox::Yes) << QList<int>{0}
                            << "confirm to delete file 0";
        row("cancel") << 2 << false << int(QMessageBox::Cancel) << QList<int>{} << "cancel delete";
        // The press and the double click each ask.
        row("double click, yes twice")
            << 2 << true << int(QMessageBox::Yes) << QList<int>{2, 2} << "confirm to delete file 2";
    }
}

void TestListViews::videoList_deleteAsksFirst()
{
    QFETCH(int, width);
    QFETCH(int, row);
    QFETCH(bool, doubleClick);
    QFETCH(int, answer);
    QFETCH(QList<int>, deleted);
    QFETCH(QString, line);

    VideoListFixture f(width);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QSignalSpy deletedSpy(&f.view, &VideoList::itemDeleted);
    DebugLines debug;
    QStringList asked;
    // Message boxes are recorded and answered with the case's button. Any other modal is closed,
    // so no dialog can block the test.
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        asked << box->text();
        box->button(static_cast<QMessageBox::StandardButton>(answer))->click();
    });

    const QPoint icon = f.at(row, DeleteTarget);
    if (doubleClick) {
        doubleClickAt(f.view.viewport(), icon);
    } else {
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, icon);
    }

    // A cancelled delete still asks once, hence qMax(1, ...): an empty `deleted` expects one
    // question, while {2, 2} expects two.
    const QString question = QStringLiteral("Are you sure to delete ") + threeVideos().at(row).name;
    QStringList expectedQuestions;
    for (int i = 0; i < qMax(1, deleted.size()); ++i)
        expectedQuestions << question;
    QCOMPARE(asked, expectedQuestions);
    // signedIndices reads each signal's first argument as a signed char.
    QCOMPARE(signedIndices(deletedSpy), deleted);
    // Both the answer line and the button-pressed line are logged once per question asked.
    QCOMPARE(debug.count(line), asked.size());
    QCOMPARE(debug.count(QStringLiteral("Tesk videolist delete button pressed")), asked.size());
    // The rows stay until the page reloads the list.
    QCOMPARE(f.view.items(), threeVideos());
    QVERIFY(f.modelInStep());
}

void TestListViews::videoList_targetsIgnoredOutsideRange_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("index");

    // Both button kinds are tried with an index below zero, one equal to the row count of 3, and
    // one far past it.
    for (int button : {int(Vl::CheckBoxButton), int(Vl::DeleteButton)}) {
        const char *name = button == Vl::CheckBoxButton ? "check box" : "delete";
        for (int index : {-1, 3, 200}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name).arg(index)))
                << button << index;
        }
    }
}

void TestListViews::videoList_targetsIgnoredOutsideRange()
{
    QFETCH(int, button);
    QFETCH(int, index);

    VideoListFixture f(800);
    QSignalSpy deletedSpy(&f.view, &VideoList::itemDeleted);
    DebugLines debug;
    ModalAnswerer answerer([](QWidget *modal) { modal->close(); });

    // Emitting the delegate's signal directly reaches indices that no click on a shown row could
    // produce.
    emit delegateOf(f.view)->itemButtonClicked(static_cast<Vl::VideoListItemButton>(button), index);

    QCOMPARE(answerer.count(), 0);
    QCOMPARE(deletedSpy.count(), 0);
    // Exactly one line, the index error, must be logged; no question is asked and nothing is
    // deleted.
    QCOMPARE(debug.taken(),
             QStringList{QStringLiteral("onItemButtonClicked parameter index error, return")});
    QCOMPARE(f.view.items(), threeVideos());
}

void TestListViews::videoList_clearedListIsEmpty()
{
    VideoListFixture f(800);
    // A row is ticked first so the test also shows that clear() drops the selection.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(1, CheckBoxTarget));
    QCOMPARE(f.view.selectedItems().size(), 1);

    f.view.clear();
    // Adding an empty list must leave zero rows behind.
    f.view.addItems({});
    QCOMPARE(f.view.model()->rowCount(), 0);
    QVERIFY(f.view.items().isEmpty());
    QVERIFY(f.view.selectedItems().isEmpty());
    // The empty view must still paint.
    QVERIFY(!f.view.grab().isNull());

    // The list must keep working after being emptied.
    f.view.addItem(video("one.mp4", "1M"));
    QCOMPARE(f.view.items(), QList<VideoItem>{video("one.mp4", "1M")});
    QVERIFY(f.modelInStep());
}

// Expected rectangles: the size cell starts 180 left of the row's right edge and the 25-pixel
// remove icon 35 left of it, centred as row.y + (height - 25) / 2. At width 800 that gives 620,
// and 765 at y 16. In the 61-high row at x 7 and width 900, it gives 727, and 872 at y 3 + 18 =
// 21. The size cell stays 58 high.
void TestListViews::videoList_geometryArithmetic_data()
{
    QTest::addColumn<QRect>("row");
    QTest::addColumn<QRect>("size");
    QTest::addColumn<QRect>("remove");

    QTest::newRow("800 at the top")
        << QRect(0, 0, 800, 58) << QRect(620, 0, 100, 58) << QRect(765, 16, 25, 25);
    QTest::newRow("641 third row")
        << QRect(0, 116, 641, 58) << QRect(461, 116, 100, 58) << QRect(606, 132, 25, 25);
    QTest::newRow("shifted 61 high")
        << QRect(7, 3, 900, 61) << QRect(727, 3, 100, 58) << QRect(872, 21, 25, 25);
}

void TestListViews::videoList_geometryArithmetic()
{
    QFETCH(QRect, row);
    QFETCH(QRect, size);
    QFETCH(QRect, remove);

    const QString name = QStringLiteral("clip.mp4");
    // Drawn in a font smaller than the 8-point minimum, the name's rectangle
    // is the minimum.
    QFont drawing;
    drawing.setPointSize(6);
    // A 6-point drawing font is passed in, which the geometry raises to its 8-point minimum, as
    // the comment above says.
    const VideoListRowGeometry g = VideoListRowGeometry::compute(row, name, drawing);
    QCOMPARE(g.size, size);
    QCOMPARE(g.remove, remove);
    QCOMPARE(g.number, QRect(row.x() + 20, row.y(), 30, 58));
    // The 17-high video marker sits 55 right of the row's left edge and 20 below its top.
    QCOMPARE(g.videoMarker(17), QPoint(row.x() + 55, row.y() + 20));

    QFont font;
    font.setPointSize(8);
    const QRect bounds = QFontMetrics(font).boundingRect(name);
    // The name rectangle starts 89 in, is centred vertically on the 8-point bounding box, and is
    // 27 wider and 5 taller than that box.
    QCOMPARE(g.name, QRectF(row.x() + 89, row.y() + (row.height() - bounds.height()) / 2,
                            bounds.width() + 27, bounds.height() + 5));

    // The style's own indicator, vertically centred, 5 pixels in.
    const QStyleOptionButton button;
    // A default QStyleOptionButton gives the style's own indicator size, independent of any
    // widget.
    const QRect indicator =
        QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &button, nullptr);
    QCOMPARE(g.checkBox, QRect(row.x() + 5, row.y() + row.height() / 2 - indicator.height() / 2,
                               indicator.width(), indicator.height()));
    VideoListDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = row;
    // The delegate's CheckBoxRect must give the same box as the geometry.
    QCOMPARE(delegate.CheckBoxRect(option), g.checkBox);
}

void TestListViews::videoList_paintsWhereGeometrySays_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("selected");

    for (int width : {640, 1000}) {
        rowAtWidth("unticked", width) << false;
        rowAtWidth("ticked", width) << true;
    }
}

void TestListViews::videoList_paintsWhereGeometrySays()
{
    QFETCH(int, width);
    QFETCH(bool, selected);

    QStandardItemModel model;
    VideoItem record = video("clip.mp4", "4M");
    record.selected = selected;
    QStandardItem *cell = appendCell(model, QVariant::fromValue(record), VideoList::ItemRole);
    VideoListDelegate delegate;

    const QRect row(0, 58, width, 58);
    // The row is painted as the middle of three 58-pixel rows in a 174-high image, so
    // untouchedOutside can catch paint spilling onto its neighbours.
    const QImage image = paintRow(delegate, model.index(0, 0), row, QSize(width, 174));
    const VideoListRowGeometry g = VideoListRowGeometry::compute(row, record.name);

    // The delete icon must appear exactly where the geometry puts the remove rectangle.
    QVERIFY(showsPicture(image, g.remove, QStringLiteral("icon_fileItemDelete.png")));
    // Ticked or not, the marker stays the unselected one: the tick is the box's.
    QVERIFY(showsPicture(image, QRect(g.videoMarker(17), QSize(24, 17)),
                         QStringLiteral("icon_videoUnselect.png")));
    QVERIFY(!untouched(image, g.checkBox));
    QVERIFY(untouchedOutside(image, row));

    // The tick shows: the two states paint the box differently.
    record.selected = !selected;
    cell->setData(QVariant::fromValue(record), VideoList::ItemRole);
    const QImage other = paintRow(delegate, model.index(0, 0), row, QSize(width, 174));
    // Only the box region is compared between the two states, since the marker is the same in
    // both.
    QVERIFY(image.copy(g.checkBox) != other.copy(g.checkBox));
}

void TestListViews::videoList_foreignDataPaintsDefaultRecord()
{
    QStandardItemModel model;
    // Row 0 holds data built by item() rather than a VideoItem, row 1 a default VideoItem, and row
    // 2 a ticked real record.
    appendCell(model, QVariant::fromValue(item("clip.mp4", "4M", 2)), VideoList::ItemRole);
    appendCell(model, QVariant::fromValue(VideoItem()), VideoList::ItemRole);
    appendCell(model, QVariant::fromValue(ticked(video("clip.mp4", "4M"))), VideoList::ItemRole);
    VideoListDelegate delegate;

    const QRect row(0, 0, 800, 58);
    auto render = [&](int r) {
        QImage image = paintRow(delegate, model.index(r, 0), row, QSize(800, 58));
        // Covers the row-number cell with the background, because rows 0 and 1 paint different
        // numbers and only the rest should be compared.
        QPainter(&image).fillRect(QRect(20, 0, 30, 58), rowBackground()); // row number
        return image;
    };
    // Data of another kind paints the same as a default VideoItem, while a real ticked record
    // looks different.
    QCOMPARE(render(0), render(1));
    QVERIFY(render(2) != render(1));
    // An invalid index paints nothing inside the row.
    QVERIFY(untouched(paintRow(delegate, QModelIndex(), row, QSize(800, 58)), row));
}

namespace {

// Adapts the video-list fixture to the ShownView interface, so tests shared across the list views
// can drive a video list.
class ShownVideoList : public ShownView
{
public:
    explicit ShownVideoList(int width) : mFixture(width) {}

    QListView &list() override { return mFixture.view; }
    QPoint at(int row, RowTarget target) const override { return mFixture.at(row, target); }

private:
    VideoListFixture mFixture;
};

} // namespace

std::unique_ptr<ShownView> showVideoList(int width)
{
    return std::make_unique<ShownVideoList>(width);
}

// A 400-character name of wide letters, for checking how a row paints a name that cannot fit.
QImage paintVideoListLongName(const QRect &row, const QSize &size, QStyle::State state)
{
    QStandardItemModel model;
    appendCell(model, QVariant::fromValue(video(QString(400, QLatin1Char('W')), "4M")),
               VideoList::ItemRole);
    VideoListDelegate delegate;
    return paintRow(delegate, model.index(0, 0), row, size, state);
}
