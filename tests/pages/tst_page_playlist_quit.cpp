#include "netnsguard.h"
#include "playlistpagefixture.h"

#include "controllerresult.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include <QElapsedTimer>
#include <QtTest>

// The window closed and the program quitting while the device is slow to
// answer a Refresh. A binary of its own: once the application has been told
// to quit, no event loop of this process runs again.
class TestPagePlayListQuit : public QObject
{
    Q_OBJECT

private slots:
    void quitDuringSlowRefresh()
    {
        PlaylistPageFixture f;
        QVERIFY(f.start());
        f.device.change([](PlaylistDevice::State &s) { s.answerDelayMs = 3000; });
        f.mark();
        QTimer::singleShot(200, f.window.get(), [&f] {
            f.window->close();
            QCoreApplication::quit();
        });

        QElapsedTimer clock;
        clock.start();
        f.click("btn_refresh");
        const qint64 took = clock.elapsed();

        // The refresh gave up at once instead of waiting for its three
        // answers; the window it ran in is still whole.
        QVERIFY2(took < 1500, qPrintable(QString::number(took)));
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.newFrames().size(), 1);
        QCOMPARE(f.newFrames().first(), PlaylistPageFixture::refreshFrames().first());

        // What still runs after the quit, as the read retries after a
        // connection do, sends the device nothing more.
        QCOMPARE(MainController::getInstance()->refreshPlayList(),
                 int(ControllerResult::RefreshFailed));
        QTest::qWait(300);
        QCOMPARE(f.newFrames().size(), 1);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPagePlayListQuit)
#include "tst_page_playlist_quit.moc"
