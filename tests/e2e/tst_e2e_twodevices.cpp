#include "connectresult.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "multilist.h"
#include "page_playlist.h"

#include "netnsguard.h"
#include "pagetest.h"
#include "playlistpagefixture.h"
#include "simprocess.h"
#include "widgettest.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A device's data directory: these playlists (the first in use) over one video.
bool writeDevice(const QString &dir, const QStringList &playlists)
{
    // Writes a 1024-byte clip.mp4, then one file per playlist naming it with the same size of
    // 1024. Returns false at the first failed open or short write.
    QFile video(QDir(dir).filePath(QStringLiteral("clip.mp4")));
    if (!video.open(QIODevice::WriteOnly) || video.write(QByteArray(1024, 'v')) != 1024)
        return false;
    for (const QString &name : playlists) {
        QFile list(QDir(dir).filePath(name));
        if (!list.open(QIODevice::WriteOnly) || list.write("clip.mp4,1024,1,\r\n") < 0)
            return false;
    }
    return true;
}

QStringList playlistsIn(const QString &dir)
{
    // Sorted by name, so the result compares equal to the ordered literal lists in the test.
    return QDir(dir).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

} // namespace

// Two simulated devices on two addresses, reached one after the other from
// the real window: an action on the playlist page goes to the device the
// user chose, for the row the user saw on it.
class TestE2eTwoDevices : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order: the window first, then the simulators, then the
    // directories they were given.
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    SimProcess simA;
    SimProcess simB;
    std::unique_ptr<ShownMainWindow> shown;
    Page_PlayList *page = nullptr;

    MultiList *multiList() { return child<MultiList>(page, "listView_multiLists"); }

    void click(QWidget *parent, const char *name)
    {
        auto *b = child<QPushButton>(parent, name);
        QVERIFY2(b->isVisible() && b->isEnabled(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Returns the first connectToDeviceEnd result, or -1 when none comes within 20 s. The spy
    // exists before the connect starts, and there is no wait when the result arrived during it.
    int connectTo(const QString &model)
    {
        QSignalSpy end(MainController::getInstance(), &MainController::connectToDeviceEnd);
        connectInNormalMode(shown->connection, model);
        if (end.isEmpty() && !end.wait(20000))
            return -1;
        return end.first().first().toInt();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dirA.isValid() && dirB.isValid());
        QVERIFY(writeDevice(dirA.path(), {"a1.txt", "a2.txt", "a3.txt"}));
        QVERIFY(writeDevice(dirB.path(), {"b1.txt", "b2.txt", "b3.txt"}));
        // Two devices at different addresses, each over its own directory. connectTo picks one by
        // the model text it passes to connectInNormalMode.
        QVERIFY(simA.start({"--address", "192.168.2.1", "--mode", "normal", "--name", "ORV_63K",
                            "--data-dir", dirA.path()}));
        QVERIFY(simB.start({"--address", "192.168.0.1", "--mode", "normal", "--name", "ORV_120K",
                            "--data-dir", dirB.path()}));
        shown = std::make_unique<ShownMainWindow>();
        shown->window.move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&shown->window));
        page = child<Page_PlayList>(&shown->window, "page_playList");
    }

    void cleanupTestCase() { shown.reset(); }

    void deleteAfterSwitchingDevices()
    {
        QCOMPARE(connectTo(QStringLiteral("63K")), int(ConnectResult::Connected));
        click(page, "btn_multiLists");
        QCOMPARE(multiList()->names(), (QStringList{"a1.txt", "a2.txt", "a3.txt"}));

        click(&shown->window, "menuBtn_connect");
        click(shown->connection, "btn_conBack");
        QCOMPARE(connectTo(QStringLiteral("120K")), int(ConnectResult::Connected));
        auto *stack = child<QStackedWidget>(page, "stackedWidget");
        // After the switch the stack may already show the list view at index 1; the toggle is
        // clicked only when it does not.
        if (stack->currentIndex() != 1)
            click(page, "btn_multiLists");

        // The user deletes the third row of the list on screen.
        const QStringList seen = multiList()->names();
        QCOMPARE(seen.size(), 3);
        PlaylistPageFixture::clickTarget(multiList(), 2, RowTarget::DeleteTarget);

        QStringList leftOnB{"b1.txt", "b2.txt", "b3.txt"};
        // If row 2 shows b3.txt, leftOnB becomes b1.txt and b2.txt, which the directory must match
        // within 5 s.
        leftOnB.removeOne(seen.at(2));
        QTRY_COMPARE_WITH_TIMEOUT(playlistsIn(dirB.path()), leftOnB, 5000);
        QCOMPARE(seen, (QStringList{"b1.txt", "b2.txt", "b3.txt"}));
        QCOMPARE(multiList()->names(), (QStringList{"b1.txt", "b2.txt"}));
        // The first device keeps its three playlists and never logs a delete; the second logs one
        // with index 2.
        QCOMPARE(playlistsIn(dirA.path()), (QStringList{"a1.txt", "a2.txt", "a3.txt"}));
        QVERIFY2(!simA.output().contains(QLatin1String("DeletePlayList")),
                 qPrintable(simA.output()));
        QVERIFY(simB.output().contains(QLatin1String("DeletePlayList index=2")));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestE2eTwoDevices)
#include "tst_e2e_twodevices.moc"
