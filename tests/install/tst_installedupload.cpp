#include "fakedevice.h"
#include "filesendworker.h"
#include "netnsguard.h"
#include "testfiles.h"
#include "transferpeer.h"
#include "uploadreports.h"
#include "uploadresult.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// Runs from the program's directory of an installed tree, as an unprivileged
// user who may not write there (tests/install/install-check.sh puts it
// there): uploads go through the installed transcode script, with working
// copies and output in the user's cache directory.
class TestInstalledUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void upload_data();
    void upload();
    void cacheThatCannotBeMadeFailsTheFile();
    void fileDialogHistory();

private:
    QStringList entries(const QString &dir) const
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
    }

    QTemporaryDir mWork;
    QString mAppDir;
    QString mCache;
    QStringList mAppDirBefore;
};

using UploadReports::report;
using UploadReports::reports;

using TestFiles::readAll;

void TestInstalledUpload::initTestCase()
{
    // As the program names itself: the cache directory is named after it.
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    qRegisterMetaType<DeviceInfo>();
    QVERIFY(mWork.isValid());
    QVERIFY2(geteuid() != 0, "must run as an unprivileged user");
    mAppDir = QCoreApplication::applicationDirPath();
    QVERIFY2(!QFileInfo(mAppDir).isWritable(), qPrintable(mAppDir));
    QVERIFY(QFileInfo(mAppDir + QStringLiteral("/../ffmpeg/ffmpeg.sh")).isExecutable());
    const QString home = qEnvironmentVariable("HOME");
    QVERIFY(!home.isEmpty());
    QVERIFY(qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"));
    mCache = home + QStringLiteral("/.cache/orvane");
    mAppDirBefore = entries(mAppDir);

    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    }
    QVERIFY(image.save(mWork.filePath(QStringLiteral("photo.PNG")), "PNG"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "testsrc=size=160x120:rate=24:duration=1", "-c:v",
                                            "mpeg4", mWork.filePath(QStringLiteral("clip.AVI"))});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

void TestInstalledUpload::upload_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("outputName");
    QTest::newRow("still image") << "photo.PNG"
                                 << "photo.mp4";
    QTest::newRow("video") << "clip.AVI"
                           << "clip.mp4";
}

void TestInstalledUpload::upload()
{
    QFETCH(QString, chosen);
    QFETCH(QString, outputName);

    FakeDevice device(QStringLiteral("192.168.2.1"), 8002);
    device.setHandler(TransferPeer::acking('\x01'));
    QVERIFY(device.listen());
    const QString source = mWork.filePath(chosen);
    FileSendWorker worker;
    QSignalSpy spy(&worker, &FileSendWorker::fileSendProgress);
    DeviceInfo info;
    info.reset(QStringLiteral("192.168.2.1"), QStringLiteral("512x512"), QStringLiteral("8M"), 0);

    QCOMPARE(worker.sendFiles({source}, QStringLiteral("192.168.2.1"), info), 0);

    const QStringList got = reports(spy);
    QVERIFY(!got.isEmpty());
    QCOMPARE(got.constFirst(), report(source, 10, UploadResult::UnderWay));
    QCOMPARE(got.constLast(), report(source, 100, UploadResult::Sent));
    for (const QString &r : got)
        QVERIFY2(!r.endsWith(QLatin1String(", 1)")), qPrintable(got.join(QLatin1Char('\n'))));

    // In the worker's own folder inside the transcode directory.
    QStringList outputs;
    QDirIterator found(mCache + QStringLiteral("/transcode"), {outputName}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext())
        outputs << found.next();
    QCOMPARE(outputs.size(), 1);
    const QString output = outputs.first();
    QCOMPARE(QFileInfo(QFileInfo(output).absolutePath()).absolutePath(),
             mCache + QStringLiteral("/transcode"));
    const QByteArray mp4 = readAll(output);
    QCOMPARE(mp4.mid(4, 4), QByteArray("ftyp"));
    bool wellFormed = false;
    const auto files = TransferPeer::parse(device.received(), &wellFormed);
    QVERIFY(wellFormed);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).name, outputName.toUtf8());
    QCOMPARE(files.at(0).content, mp4);

    // The working copy is gone, and only the owner may look into the cache.
    QCOMPARE(entries(mCache), QStringList{QStringLiteral("transcode")});
    QCOMPARE(QFileInfo(mCache).permissions() & 0x0077, QFile::Permissions());
    QCOMPARE(entries(mAppDir), mAppDirBefore);
}

// Neither beside the program nor in the cache: the file fails, nothing is
// sent and nothing is written anywhere else.
void TestInstalledUpload::cacheThatCannotBeMadeFailsTheFile()
{
    const QString blocked = mAppDir + QStringLiteral("/cache");
    qputenv("XDG_CACHE_HOME", blocked.toUtf8());
    FakeDevice device(QStringLiteral("192.168.2.1"), 8002);
    device.setHandler(TransferPeer::acking('\x01'));
    QVERIFY(device.listen());
    const QString source = mWork.filePath(QStringLiteral("photo.PNG"));
    FileSendWorker worker;
    QSignalSpy spy(&worker, &FileSendWorker::fileSendProgress);

    worker.sendFiles({source}, QStringLiteral("192.168.2.1"), DeviceInfo());
    qunsetenv("XDG_CACHE_HOME");

    QCOMPARE(spy.count(), 3);
    const QString workingCopy = spy.at(1).at(0).toString();
    QVERIFY2(workingCopy.startsWith(blocked + QLatin1Char('/')), qPrintable(workingCopy));
    QCOMPARE(reports(spy), (QStringList{report(source, 10, UploadResult::UnderWay),
                                        report(workingCopy, 100, UploadResult::TranscodeFailed),
                                        report(source, 100, UploadResult::NotSent)}));
    QCOMPARE(device.received(), QByteArray());
    QCOMPARE(entries(mAppDir), mAppDirBefore);
}

// The playlist page's "Add files" dialog, made and closed as the page does:
// Qt keeps its history (last directory, sidebar) under its own name in the
// user's configuration directory, the one file the program has there.
void TestInstalledUpload::fileDialogHistory()
{
    const QString conf = QDir::homePath() + QStringLiteral("/.config/QtProject.conf");
    QFile::remove(conf);
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("Add files"), QStringLiteral("."),
                                   QStringLiteral("All(*.mp4 HV_orb )"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    QTimer::singleShot(0, dialog, &QDialog::reject);
    QCOMPARE(dialog->exec(), int(QDialog::Rejected));
    delete dialog;
    QVERIFY2(QFile::exists(conf), qPrintable(conf));
    QVERIFY(readAll(conf).contains("[FileDialog]"));
}

ORVANE_NETWORK_TEST_MAIN(TestInstalledUpload)
#include "tst_installedupload.moc"
