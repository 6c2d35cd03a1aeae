#include "dialog.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "page_playlist.h"
#include "playlist.h"
#include "uploadresult.h"
#include "videolist.h"

#include "netnsguard.h"
#include "pagetest.h"
#include "playlistdevice.h"
#include "playlistpagefixture.h"
#include "transferpeer.h"
#include "widgettest.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using Fixture = PlaylistPageFixture;
using Frames = QList<QByteArray>;

namespace {

bool makeMedia(const QStringList &ffmpegArguments)
{
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             QStringList{"-loglevel", "error", "-y"} + ffmpegArguments) == 0;
}

// Stream properties of a file as ffprobe reports them, "key=value" lines.
QMap<QString, QString> probe(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "v:0", "-show_entries",
             "stream=codec_name,profile,width,height", "-of", "default=noprint_wrappers=1", path});
    p.waitForFinished(30000);
    QMap<QString, QString> values;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    return values;
}

} // namespace

// Uploads from the playlist page: the file dialog, the progress bar, the
// notices and the refresh afterwards, with the real transcoder.
class TestPagePlayListUpload : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Fixture> f;

    QPushButton *button(const char *name) { return child<QPushButton>(f->page, name); }
    QProgressBar *bar() { return child<QProgressBar>(f->page, "progressBar"); }

    // Answers the file dialog by typing the names into it, as a user would.
    static std::function<void(QWidget *)> choose(const QStringList &names, QFileDialog **seen)
    {
        return [names, seen](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            *seen = dialog;
            if (!dialog) {
                qWarning("expected the file dialog");
                return;
            }
            if (names.isEmpty()) {
                dialog->reject();
                return;
            }
            // Whole paths: the dialog opens in the home folder or the one
            // last chosen, not in the working directory.
            QStringList quoted;
            for (const QString &n : names)
                quoted << QLatin1Char('"') + QDir::current().absoluteFilePath(n) + QLatin1Char('"');
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit) {
                qWarning("no file name field");
                dialog->reject();
                return;
            }
            edit->setText(quoted.join(QLatin1Char(' ')));
            static_cast<QDialog *>(dialog)->accept(); // public there
        };
    }

    // Clicks the button and picks `names` in the file dialog it brings up;
    // how many modal windows came up during the click.
    int addThroughDialog(const char *buttonName, const QStringList &names)
    {
        QFileDialog *seen = nullptr;
        ModalAnswerer answerer(choose(names, &seen));
        f->click(buttonName);
        return answerer.count();
    }

    bool allButtonsEnabled()
    {
        for (const char *name : {"btn_refresh", "btn_add", "btn_clear", "btn_back_editList",
                                 "btn_save_editList", "btn_clear_editList", "btn_add_editList"})
            if (!button(name)->isEnabled())
                return false;
        return true;
    }

    // The folder the next Add dialog opens in; the dialog is cancelled.
    QString dialogFolder()
    {
        QString directory;
        ModalAnswerer answerer([&](QWidget *w) {
            if (auto *d = qobject_cast<QFileDialog *>(w)) {
                directory = d->directory().absolutePath();
                d->reject();
            }
        });
        f->click("btn_add");
        return directory;
    }

    QTemporaryDir mConfig;

private slots:
    void initTestCase()
    {
        // A settings folder of this run's own: nothing remembered yet.
        QVERIFY(mConfig.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(mConfig.path()));
    }

    void init() { f = std::make_unique<Fixture>(); }

    void cleanup()
    {
        f.reset();
        hideNotices();
    }

    void fileDialogAsGiven()
    {
        QVERIFY(f->start());
        QFileDialog *seen = nullptr;
        QString title, directory;
        QStringList filters;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        ModalAnswerer answerer([&](QWidget *w) {
            auto *d = qobject_cast<QFileDialog *>(w);
            seen = d;
            if (!d)
                return;
            title = d->windowTitle();
            directory = d->directory().absolutePath();
            filters = d->nameFilters();
            mode = d->fileMode();
            d->reject();
        });
        QSignalSpy starts(MainController::getInstance(), &MainController::startSendFiles);
        const QString formatBefore = bar()->format();
        f->click("btn_add");
        QCOMPARE(answerer.count(), 1);
        QVERIFY(seen);
        QCOMPARE(title, QStringLiteral("Add files"));
        // Regression: it opened in the working directory, the program's
        // own data folder when installed.
        QCOMPARE(directory, QDir::homePath());
        QCOMPARE(mode, QFileDialog::ExistingFiles);
        const QString video = "*.MP4 *.mp4 *.avi *.AVI *.mov *.MOV *.wmv *.WMV *.mkv *.MKV "
                              "*.rmvb *.RMVB *.flv *.FLV ";
        const QString images = "*.BMP *.bmp *.JPG *.jpg *.GIF *.gif *.PNG *.png ";
        QCOMPARE(filters, (QStringList{"All(" + video + images + "HV_orb )", "Video(" + video + ")",
                                       "Images(" + images + ")", "Update File(HV_orb )"}));
        // Cancelled: nothing starts, nothing changes.
        QCOMPARE(starts.count(), 0);
        QVERIFY(allButtonsEnabled());
        QCOMPARE(bar()->format(), formatBefore);
    }

    // A video and a picture added through the page's Add: transcoded for the
    // panel, sent, the bar following them, the page re-read afterwards.
    void videoAndPictureUpload()
    {
        QVERIFY(makeMedia(
            {"-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=10", "clip.mkv"}));
        QVERIFY(makeMedia(
            {"-f", "lavfi", "-i", "color=c=red:size=64x48", "-frames:v", "1", "still.png"}));
        QVERIFY(f->start());
        QList<int> values;
        connect(bar(), &QProgressBar::valueChanged, f->page, [&](int v) { values << v; });
        QList<QList<QVariant>> reports;
        connect(MainController::getInstance(), &MainController::fileSendProgress, f->page,
                [&](QString name, int progress, int ret) {
                    reports << QList<QVariant>{QFileInfo(name).fileName(), progress, ret};
                });
        QCOMPARE(addThroughDialog("btn_add", {"clip.mkv", "still.png"}), 1);
        QVERIFY(!button("btn_add")->isEnabled());
        QCOMPARE(bar()->format(), QString());

        // Each file ends with its report (name, 100, 0); the page then waits
        // and re-reads the playlist in use.
        QTRY_VERIFY_WITH_TIMEOUT(
            reports.contains(QList<QVariant>{"still.png", 100, int(UploadResult::Sent)}), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(f->newFrames().size(), 6, 10000);
        QCOMPARE(f->newFrames(), Fixture::refreshFrames() + Fixture::refreshFrames());
        QCOMPARE(bar()->format(), QStringLiteral("Added file successfully"));
        QCOMPARE(bar()->value(), 0);
        QVERIFY(allButtonsEnabled());
        QCOMPARE(noticeText(), QString());

        // The bar: from 10 upwards to 100 and back to 0, once per file.
        QVERIFY2(values.count(100) == 2, qPrintable(QTest::toString(values)));
        int file = 0;
        int last = 0;
        for (int v : values) {
            if (v == 0) {
                QCOMPARE(last, 100);
                ++file;
            } else {
                QVERIFY2(v >= 10 && v >= last, qPrintable(QTest::toString(values)));
            }
            last = v;
        }
        QCOMPARE(file, 2);
        QCOMPARE(values.first(), 10);

        const auto files = f->transferred();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).name, QByteArray("clip.mp4"));
        QCOMPARE(files.at(1).name, QByteArray("still.mp4"));
        QTemporaryDir dir;
        for (const auto &t : files) {
            const QString path = dir.filePath(QString::fromUtf8(t.name));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(t.content);
            out.close();
            const auto p = probe(path);
            QCOMPARE(p.value("codec_name"), QStringLiteral("h264"));
            QVERIFY2(p.value("profile").contains(QLatin1String("Baseline")),
                     qPrintable(p.value("profile")));
            QCOMPARE(p.value("width"), QStringLiteral("512"));
            QCOMPARE(p.value("height"), QStringLiteral("512"));
        }
    }

    // The dialog opens in the folder files were last chosen from, also after
    // a restart, and in the home folder again once that folder is gone.
    void dialogOpensInLastChosenFolder()
    {
        QVERIFY(QDir().mkpath("picked"));
        QVERIFY(writeFile("picked/notes.bin", "not a video"));
        const QString picked = QDir::current().absoluteFilePath("picked");
        QVERIFY(f->start());
        QCOMPARE(addThroughDialog("btn_add", {"picked/notes.bin"}), 1);
        QTRY_VERIFY_WITH_TIMEOUT(allButtonsEnabled(), 10000);
        QCOMPARE(f->transferred().size(), 1);
        QCOMPARE(dialogFolder(), picked);

        f.reset(); // as after a restart
        f = std::make_unique<Fixture>();
        QVERIFY(f->start());
        QCOMPARE(dialogFolder(), picked);

        QVERIFY(QDir(picked).removeRecursively());
        QCOMPARE(dialogFolder(), QDir::homePath());
    }

    // On the video list sub-page the list is what is re-read.
    void uploadFromVideoList()
    {
        QVERIFY(writeFile("notes.bin", "not a video"));
        QVERIFY(f->start());
        f->openVideoList();
        f->mark();
        QCOMPARE(addThroughDialog("btn_add_video", {"notes.bin"}), 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            f->newFrames(), Frames{PlaylistDevice::frame(0x0B, QByteArray("\x03\x00", 2))}, 10000);
        QCOMPARE(f->transferred().size(), 1);
        QCOMPARE(f->transferred().first().content, QByteArray("not a video"));
    }

    void refusedFile()
    {
        f = std::make_unique<Fixture>('\x00');
        QVERIFY(writeFile("notes.bin", "not a video"));
        QVERIFY(f->start());
        addThroughDialog("btn_add", {"notes.bin"});
        QTRY_COMPARE_WITH_TIMEOUT(
            noticeText(), QStringLiteral("An error occured in file sending process!"), 10000);
        QVERIFY(allButtonsEnabled());
        QCOMPARE(bar()->value(), 0);
        QVERIFY(f->newFrames().isEmpty());
        QCOMPARE(bar()->format(), QString());
    }

    void firmwareFile()
    {
        QVERIFY(writeFile("HV_orb", QByteArray(4096, '\x5A')));
        QVERIFY(f->start());
        addThroughDialog("btn_add", {"HV_orb"});
        QTRY_COMPARE_WITH_TIMEOUT(
            noticeText(), QStringLiteral("Update completed, the device will restart"), 10000);
        QCOMPARE(f->transferred().size(), 1);
        QCOMPARE(f->transferred().first().name, QByteArray("HV_orb"));
        QVERIFY(allButtonsEnabled());
        QTest::qWait(700); // past the page's own wait: still nothing re-read
        QVERIFY(f->newFrames().isEmpty());
        QCOMPARE(bar()->format(), QString());
    }

    // End reports while sub-page 1 or 3 is up re-read nothing.
    void reportOnOtherSubPages_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::newRow("named playlists") << QStringList{"btn_multiLists"};
        QTest::newRow("edit") << QStringList{"btn_multiLists", "btn_add_2"};
    }

    void reportOnOtherSubPages()
    {
        QFETCH(QStringList, path);
        QVERIFY(f->start());
        for (const QString &step : path)
            f->click(qPrintable(step));
        f->page->disablePlayListButton(true);
        f->mark();
        emit MainController::getInstance()->fileSendProgress(QStringLiteral("/x/clip.mp4"), 99, 0);
        QCOMPARE(bar()->value(), 99);
        QVERIFY(!button("btn_save_editList")->isEnabled()); // 99 only moves the bar
        emit MainController::getInstance()->fileSendProgress(QStringLiteral("/x/clip.mp4"), 100,
                                                             UploadResult::Sent);
        QCOMPARE(bar()->format(), QStringLiteral("Added file successfully"));
        QVERIFY(allButtonsEnabled());
        QVERIFY(f->newFrames().isEmpty());
    }

    // Regression: a file's end report that arrived while a refresh was still
    // collecting its answer started a second refresh inside the first, which
    // mixed their answers (or, refused as busy, showed the connect-failed
    // notice). The re-read now follows the running refresh.
    void endReportDuringRefresh()
    {
        QVERIFY(f->start());
        f->device.change([](PlaylistDevice::State &s) { s.readFileSpreadMs = 1200; });
        f->mark();
        QTimer::singleShot(300, f->page, [] {
            emit MainController::getInstance()->fileSendProgress(QStringLiteral("/x/clip.mp4"), 100,
                                                                 0);
        });
        f->click("btn_refresh");
        f->device.change([](PlaylistDevice::State &s) { s.readFileSpreadMs = 0; });
        QTRY_COMPARE_WITH_TIMEOUT(f->newFrames().size(), 6, 10000);
        QCOMPARE(f->newFrames(), Fixture::refreshFrames() + Fixture::refreshFrames());
        QCOMPARE(noticeText(), QString());
        QCOMPARE(bar()->format(), QStringLiteral("Added file successfully"));
        QCOMPARE(child<PlayList>(f->page, "listView_playList")->items().size(),
                 f->device.state().contents.at(0).size());
    }

    // During a long transfer the window paints and takes clicks.
    void windowRespondsDuringUpload()
    {
        f = std::make_unique<Fixture>('\x01', 3000);
        QVERIFY(writeFile("big.bin", QByteArray(8 * 1024 * 1024, '\x11')));
        QVERIFY(f->start());
        bool done = false;
        connect(MainController::getInstance(), &MainController::fileSendProgress, f->page,
                [&](QString, int progress, int) { done = done || progress >= 100; });
        addThroughDialog("btn_add", {"big.bin"});
        QTRY_VERIFY_WITH_TIMEOUT(f->transfer.received().size() > 8 * 1024 * 1024, 10000);
        QVERIFY(!done); // the device has not acknowledged yet
        f->mark();
        f->click("btn_play");
        QCOMPARE(f->newFrames(), Frames{PlaylistDevice::frame(0x06)});
        const QImage shot = f->window->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    }

private:
    static bool writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPagePlayListUpload)
#include "tst_page_playlist_upload.moc"
