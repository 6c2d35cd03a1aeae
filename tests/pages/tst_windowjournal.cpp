/*
 * Drives the settings and playlist pages against a fleet holding one connected device. It checks
 * that each change they apply adds one journal row for that device. It also checks the JSON result
 * object WindowJournal builds for the command line. initTestCase must run first, because every
 * later test reads rows for address(0). Each page test counts the rows, clicks, then polls with
 * QTRY until the count grows by one, and inspects the first row returned as the new one.
 */
#include "clirun.h"
#include "displaysfleet.h"
#include "displaysstore.h"
#include "page_configuration.h"
#include "page_playlist.h"
#include "windowjournal.h"

#include "playlist.h"
#include "playlistrowgeometry.h"
#include "videolist.h"
#include "videolistrowgeometry.h"
#include "widgettest.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// A change the settings or playlist page applies leaves a journal row,
// marked as the window's, with its before and after.
class TestWindowJournal : public QObject
{
    Q_OBJECT

private:
    // Holds the devices under test; after initTestCase, address(0) is the one device every row
    // query and row check refers to.
    DisplaysFleet mFleet;

    // Opens a fresh store on every call, so each poll reads what has been written since. A
    // non-empty string from open() is taken as failure and gives an empty list, which makes the
    // QTRY checks keep waiting. At most 100 rows of the first device come back, so the before + 1
    // checks hold only while fewer rows are stored.
    QList<DisplaysStore::Change> rows()
    {
        DisplaysStore store;
        QList<DisplaysStore::Change> changes;
        if (!store.open().isEmpty())
            return changes;
        store.changes({mFleet.address(0)}, 100, changes);
        return changes;
    }

private slots:
    void initTestCase()
    {
        // Order matters: the fleet must be valid before add(), and the controller is connected
        // with the fleet's password only once the device exists.
        QVERIFY(mFleet.isValid());
        QVERIFY(mFleet.add());
        QVERIFY(CliRun::connectController(mFleet.address(0),
                                          QString::fromLatin1(DisplaysFleet::kPassword)));
    }

    // Code 0 with brightness going from 3 to 9 is ok and changed, and code 0 with both sides at 3
    // is ok but unchanged. Code 3 is neither, whatever the values.
    void resultObjectAsTheCliWritesIt_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("changed");
        QTest::newRow("done") << 0 << false << true << true;
        QTest::newRow("done, already so") << 0 << true << true << false;
        QTest::newRow("no answer") << 3 << false << false << false;
    }
    void resultObjectAsTheCliWritesIt()
    {
        QFETCH(int, result);
        QFETCH(bool, same);
        QFETCH(bool, ok);
        QFETCH(bool, changed);
        const QJsonObject before{{"brightness", 3}};
        const QJsonObject after = same ? before : QJsonObject{{"brightness", 9}};
        const QJsonObject r =
            WindowJournal::resultObject("10.1.0.1", "ORV", "set", before, after, result);
        QCOMPARE(r.value("ok").toBool(), ok);
        QCOMPARE(r.value("changed").toBool(), changed);
        // The error text is empty exactly when the call is ok, and diff.after carries the
        // requested values even in the failed row.
        QCOMPARE(r.value("error").toString().isEmpty(), ok);
        QCOMPARE(r.value("diff").toObject().value("after").toObject(), after);
    }

    void settingsPageSwitch()
    {
        Page_Configuration page;
        page.refreshConfiguration(false);
        page.show();
        auto *autoStart = page.findChild<QCheckBox *>("checkBox_autoStart");
        QVERIFY(autoStart);
        const bool was = autoStart->isChecked();
        // Counted before the click, so the check below demands exactly one new row; QTRY polls
        // because the row may appear only after the click returns.
        const int before = rows().size();
        QTest::mouseClick(autoStart, Qt::LeftButton);
        QTRY_COMPARE(rows().size(), before + 1);
        const DisplaysStore::Change row = rows().first();
        QCOMPARE(row.program, QString("window"));
        QCOMPARE(row.command, QString("set"));
        QCOMPARE(row.result, QString("changed"));
        QCOMPARE(row.device, mFleet.address(0));
        // If the box was on, before must hold true and after false.
        QCOMPARE(row.before.value("autostart").toBool(), was);
        QCOMPARE(row.after.value("autostart").toBool(), !was);
    }

    void playListPageOutput()
    {
        Page_PlayList page;
        page.refresh();
        page.show();
        auto *output = page.findChild<QCheckBox *>("btn_deviceSwitch");
        // Precondition: the output starts on, so one click turns it off and after.output_on must
        // be false.
        QVERIFY(output && output->isChecked());
        const int before = rows().size();
        QTest::mouseClick(output, Qt::LeftButton);
        QTRY_COMPARE(rows().size(), before + 1);
        const DisplaysStore::Change row = rows().first();
        QCOMPARE(row.command, QString("output"));
        QCOMPARE(row.after.value("output_on").toBool(), false);
        QCOMPARE(row.result, QString("changed"));
    }

    // A video deleted on the video list: the row names the video.
    void videoListDelete()
    {
        Page_PlayList page;
        page.refresh();
        page.show();
        // These two clicks switch the page to the video list before the view is looked up; the
        // list fills later, hence the QTRY wait.
        QTest::mouseClick(page.findChild<QPushButton *>("btn_multiLists"), Qt::LeftButton);
        QTest::mouseClick(page.findChild<QPushButton *>("btn_videoList"), Qt::LeftButton);
        auto *videos = page.findChild<VideoList *>("listView_videoList");
        QVERIFY(videos);
        QTRY_VERIFY(!videos->items().isEmpty());
        const QString name = videos->items().first().name;
        const int before = rows().size();
        // Presses Yes on any message box that opens, so the delete confirmation is accepted; it
        // has to exist before the click that opens the modal box.
        ModalAnswerer yes([](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                box->button(QMessageBox::Yes)->click();
        });
        const QRect rect = videos->visualRect(videos->model()->index(0, 0));
        // The centre of the remove control in row 0, worked out from the row rect, the video name
        // and the view font; the pointer is moved there before clicking.
        const QPoint at = VideoListRowGeometry::compute(rect, name, videos->font()).remove.center();
        QTest::mouseMove(videos->viewport(), at);
        QTest::mouseClick(videos->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(rows().size(), before + 1);
        const DisplaysStore::Change row = rows().first();
        QCOMPARE(row.program, QString("window"));
        QCOMPARE(row.command, QString("delete-video"));
        QCOMPARE(row.before.value("video").toString(), name);
        QCOMPARE(row.result, QString("changed"));
        QCOMPARE(row.device, mFleet.address(0));
    }

    // The playlist in use saved after a change of its cycles: the row holds
    // the list as the device read it back.
    void playListSave()
    {
        Page_PlayList page;
        page.refresh();
        page.show();
        auto *list = page.findChild<PlayList *>("listView_playList");
        QVERIFY(list);
        QTRY_VERIFY(!list->items().isEmpty());
        const QString name = list->name();
        const int cycles = list->items().first().cycles;
        const QRect rect = list->visualRect(list->model()->index(0, 0));
        const QPoint plus =
            PlayListRowGeometry::compute(rect, list->items().first().name, list->font())
                .cyclesAdd.center();
        QTest::mouseMove(list->viewport(), plus);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, plus);
        // A plain QCOMPARE, not QTRY: the cycle count rises by one as soon as the plus control is
        // clicked, before anything is saved.
        QCOMPARE(list->items().first().cycles, cycles + 1);
        const int before = rows().size();
        QTest::mouseClick(page.findChild<QPushButton *>("btn_save"), Qt::LeftButton);
        // Saving gets a 20 second timeout, longer than the QTRY default.
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), before + 1, 20000);
        const DisplaysStore::Change row = rows().first();
        QCOMPARE(row.command, QString("save-playlist"));
        QCOMPARE(row.result, QString("changed"));
        QCOMPARE(row.after.value("playlist").toString(), name);
        const QJsonArray items = row.after.value("items").toArray();
        QVERIFY(!items.isEmpty());
        QCOMPARE(items.first().toObject().value("cycles").toInt(), cycles + 1);
    }
};

QTEST_MAIN(TestWindowJournal)
#include "tst_windowjournal.moc"
