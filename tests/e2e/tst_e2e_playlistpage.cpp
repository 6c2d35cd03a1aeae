/*
 * Drives the real MainWindow against a simulated "ORV_63K" device in normal mode, finding widgets
 * by object name and clicking them as a user would. initTestCase starts the simulator, shows the
 * window and connects through the connection page. The cases then share the window, the page and
 * the device, and run in declaration order, so each starts from the state the previous one left;
 * for example, weekend_mix.txt is in use after createUseAndEditPlaylist. Results are read from the
 * page's list views, and device state is read by pressing Refresh. quitDuringUpload runs the
 * quitduringupload program as a separate child process and judges it by its output and exit code.
 */
#include "connectresult.h"
#include "dialog.h"
#include "e2e.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "multilist.h"
#include "mydialog.h"
#include "page_playlist.h"
#include "playlist.h"
#include "videolist.h"

#include "netnsguard.h"
#include "pagetest.h"
#include "playlistpagefixture.h"
#include "simprocess.h"
#include "widgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using Target = PlaylistPageFixture::Target;

namespace {

// Builds "namexcycles" strings; for example, city.mp4 with 3 cycles gives "city.mp4x3".
QStringList cyclesOf(const QList<PlayListItem> &items)
{
    QStringList cycles;
    for (const PlayListItem &it : items)
        cycles << it.name + QLatin1Char('x') + QString::number(it.cycles);
    return cycles;
}

} // namespace

// The real window against the simulated device: what a user does on the
// playlist page, from connecting to uploading.
class TestE2ePlayListPage : public QObject
{
    Q_OBJECT

private:
    SimProcess *sim = nullptr;
    MainWindow *window = nullptr;
    Page_PlayList *page = nullptr;

    PlayList *playList() { return child<PlayList>(page, "listView_playList"); }
    PlayList *editList() { return child<PlayList>(page, "listView_editList"); }
    MultiList *multiList() { return child<MultiList>(page, "listView_multiLists"); }
    VideoList *videoList() { return child<VideoList>(page, "listView_videoList"); }
    int subPage() { return child<QStackedWidget>(page, "stackedWidget")->currentIndex(); }

    // Sends a real mouse click at the button's centre, and only after checking that the button is
    // visible and enabled, so a hidden or disabled button fails the check instead of being
    // triggered.
    void click(const char *name)
    {
        auto *b = child<QAbstractButton>(page, name);
        QVERIFY2(b->isVisible() && b->isEnabled(), name);
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    }

    // Returns the label text of a visible Dialog, or an empty string when none is shown. Cases end
    // by requiring empty, that is, no notice was raised.
    QString notice()
    {
        Dialog *d = visibleTopLevel<Dialog>();
        return d ? child<QLabel>(d, "label")->text() : QString();
    }

    // The row the device reports as playing, after a Refresh.
    int devicePlayingRow()
    {
        // Refresh replaces the page's playing row with the one the device reports, so the page's
        // own guess is not what gets read.
        click("btn_refresh");
        return playList()->playingIndex();
    }

private slots:
    void initTestCase()
    {
        sim = new SimProcess;
        QVERIFY(sim->start({"--address", "192.168.2.1", "--mode", "normal", "--name", "ORV_63K"}));
        window = new MainWindow;
        window->move(0, 0);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        page = child<Page_PlayList>(window, "page_playList");

        QWidget *connection = child<QWidget>(window, "page_deviceConnection");
        QSignalSpy end(MainController::getInstance(), &MainController::connectToDeviceEnd);
        connectInNormalMode(connection, QStringLiteral("63K"));
        QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, 20000);
        QCOMPARE(end.first().first().toInt(), int(ConnectResult::Connected));
        // After a successful connection, the content stack shows page 1.
        QCOMPARE(child<QStackedWidget>(window, "stackedWidget_content")->currentIndex(), 1);
    }

    void cleanupTestCase()
    {
        delete window;
        delete sim;
    }

    void playlistInUseAndPlayer()
    {
        // This is the simulator's initial state: evening.txt in use, playing row 0.
        QCOMPARE(playList()->name(), QStringLiteral("evening.txt"));
        QCOMPARE(cyclesOf(playList()->items()),
                 (QStringList{"city.mp4x3", "ocean.mp4x1", "sunrise.mp4x1"}));
        QCOMPARE(int(playList()->playingIndex()), 0);
        QVERIFY(child<QPushButton>(page, "btn_multiLists")->isVisible());

        click("btn_next");
        QCOMPARE(int(playList()->playingIndex()), 1);
        QCOMPARE(devicePlayingRow(), 1);
        // From row 1, two presses of btn_last go 1 to 0, then wrap to 2.
        click("btn_last");
        click("btn_last");
        QCOMPARE(int(playList()->playingIndex()), 2);
        QCOMPARE(devicePlayingRow(), 2);
        PlaylistPageFixture::clickTarget(playList(), 0, Target::PlayTarget);
        QCOMPARE(devicePlayingRow(), 0);

        auto *output = child<QCheckBox>(page, "btn_deviceSwitch");
        QVERIFY(output->isChecked());
        QTest::mouseClick(output, Qt::LeftButton, Qt::NoModifier, output->rect().center());
        QVERIFY(!output->isChecked());
        // After Refresh the checkbox shows what the device reports, so staying unchecked proves
        // the device turned its output off.
        click("btn_refresh");
        QVERIFY(!output->isChecked()); // as the device now reports it
        QTest::mouseClick(output, Qt::LeftButton, Qt::NoModifier, output->rect().center());
        click("btn_refresh");
        QVERIFY(output->isChecked());
        QCOMPARE(notice(), QString());
    }

    void createUseAndEditPlaylist()
    {
        click("btn_multiLists");
        QCOMPARE(multiList()->names(), (QStringList{"evening.txt", "morning.txt"}));
        QCOMPARE(int(multiList()->usingItem()), 0);

        click("btn_add_2");
        auto *name = child<QLineEdit>(page, "lineEdit_playListName");
        name->clear();
        // "  weekend mix " is listed later as "weekend_mix.txt": the outer spaces are trimmed, the
        // inner space becomes an underscore, and .txt is appended.
        QTest::keyClicks(name, QStringLiteral("  weekend mix "));
        click("btn_add_editList");
        QCOMPARE(videoList()->items().size(), 3);
        // Rows 0 and 2 of the video list are city.mp4 and sunrise.mp4, as the check below
        // confirms.
        PlaylistPageFixture::clickTarget(videoList(), 0, Target::CheckBoxTarget);
        PlaylistPageFixture::clickTarget(videoList(), 2, Target::CheckBoxTarget);
        click("btn_ok_videoList");
        QCOMPARE(PlaylistPageFixture::namesOf(editList()->items()),
                 (QStringList{"city.mp4", "sunrise.mp4"}));
        click("btn_save_editList");
        QCOMPARE(subPage(), 1);

        // Listed once the file has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(
            (click("btn_refresh_multi"), multiList()->names().contains("weekend_mix.txt")), 10000);
        const int row = multiList()->names().indexOf("weekend_mix.txt");
        PlaylistPageFixture::clickTarget(multiList(), row, Target::UseTarget);
        QCOMPARE(int(multiList()->usingItem()), row);

        click("btn_back");
        QCOMPARE(subPage(), 0);
        QCOMPARE(playList()->name(), QStringLiteral("weekend_mix.txt"));
        QCOMPARE(cyclesOf(playList()->items()), (QStringList{"city.mp4x1", "sunrise.mp4x1"}));
        QCOMPARE(int(playList()->playingIndex()), 0);

        // Edit it: more cycles for the first item, then moved down.
        click("btn_multiLists");
        PlaylistPageFixture::clickTarget(multiList(), row, Target::DetailTarget);
        QCOMPARE(subPage(), 3);
        QCOMPARE(child<QLabel>(page, "label_playListName")->text(),
                 QStringLiteral("weekend_mix.txt"));
        // Two presses raise city.mp4 from 1 to 3 cycles, then Down moves it below sunrise.mp4.
        PlaylistPageFixture::clickTarget(editList(), 0, Target::CyclesAddTarget);
        PlaylistPageFixture::clickTarget(editList(), 0, Target::CyclesAddTarget);
        PlaylistPageFixture::clickTarget(editList(), 0, Target::DownTarget);
        QCOMPARE(cyclesOf(editList()->items()), (QStringList{"sunrise.mp4x1", "city.mp4x3"}));
        click("btn_save_editList");
        QCOMPARE(subPage(), 1);
        // The back button of the edit list is enabled again once the save has finished, so the
        // check waits for it before leaving the page.
        QTRY_VERIFY(child<QPushButton>(page, "btn_back_editList")->isEnabled());

        click("btn_back");
        QCOMPARE(cyclesOf(playList()->items()), (QStringList{"sunrise.mp4x1", "city.mp4x3"}));
        QCOMPARE(notice(), QString());
    }

    void uploadAndDeleteVideo()
    {
        const QString source = QFileInfo(QStringLiteral("beach.avi")).absoluteFilePath();
        // ffmpeg generates a 1-second 160x120 test video; it must be on the PATH.
        QCOMPARE(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                              "testsrc=duration=1:size=160x120:rate=10", source}),
                 0);
        click("btn_multiLists");
        click("btn_videoList");
        QVERIFY(child<QPushButton>(page, "btn_ok_videoList")->isHidden());
        ModalAnswerer chooser([source](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog)
                return;
            // The dialog opens in the home folder, not the working directory.
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText('"' + source + '"');
            static_cast<QDialog *>(dialog)->accept();
        });
        click("btn_add_video");
        // Exactly one modal, the file dialog, was answered.
        QCOMPARE(chooser.count(), 1);

        // The page re-reads the list once the file has arrived.
        // The converted file lies in the upload worker's own folder.
        auto listed = [this] {
            const QString output = E2e::transcodeOutput(QStringLiteral("beach.mp4"));
            if (output.isEmpty())
                return false;
            const qint64 size = QFileInfo(output).size();
            for (const VideoItem &v : videoList()->items())
                if (v.name == QLatin1String("beach.mp4"))
                    return v.size == QString::number(size);
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), 60000);
        QCOMPARE(notice(), QString());

        // The row is -1 when beach.mp4 is not listed.
        const int row = [this] {
            for (int i = 0; i < videoList()->items().size(); ++i)
                if (videoList()->items().at(i).name == QLatin1String("beach.mp4"))
                    return i;
            return -1;
        }();
        QString asked;
        ModalAnswerer confirm([&asked](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                asked = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        PlaylistPageFixture::clickTarget(videoList(), row, Target::DeleteTarget);
        // The confirmation box must name the file being deleted.
        QCOMPARE(asked, QStringLiteral("Are you sure to delete beach.mp4"));
        QStringList names;
        for (const VideoItem &v : videoList()->items())
            names << v.name;
        // Only the three videos from the simulator's initial data remain.
        QCOMPARE(names, (QStringList{"city.mp4", "ocean.mp4", "sunrise.mp4"}));
    }

    // Closing the window while a video is being transcoded ends the program
    // the ordinary way: nothing is destroyed under the running upload.
    void quitDuringUpload()
    {
        const QString source = QFileInfo(QStringLiteral("long.avi")).absoluteFilePath();
        // A 30-second 640x480 video keeps transcoding busy long enough for the child to close its
        // window in the middle of it.
        QCOMPARE(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                              "testsrc=duration=30:size=640x480:rate=25", source}),
                 0);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // The child exits with 2 on bad arguments, 3 on a failed connection and 4 when the upload
        // ends before the close. A normal close gives 0.
        child.start(QStringLiteral(QUITCHILD_PATH), {source});
        QVERIFY(child.waitForStarted(5000));
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        // "transcoding" on the child's stdout proves the close came during transcoding; stderr is
        // shown on failure.
        QVERIFY2(out.contains("transcoding"), err.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, err.right(2000).constData());
        // This is the message Qt prints when a QThread object is destroyed while its thread is
        // still running.
        QVERIFY2(!err.contains("QThread: Destroyed while thread is still running"),
                 err.right(2000).constData());
    }
};

ORVANE_NETWORK_TEST_MAIN(TestE2ePlayListPage)
#include "tst_e2e_playlistpage.moc"
