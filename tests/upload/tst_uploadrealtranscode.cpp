/*
 * Runs FileSendWorker::transcodeToValidFile against the real transcode script and ffmpeg, then
 * checks the result with ffprobe. initTestCase makes three small sources once: a one-second AVI
 * with a mono tone, a GIF and a single PNG. Each transcode row feeds one of them in, either copied
 * into the work directory or written into the application directory under the chosen name. Guard
 * files put into the application directory before the call must keep their bytes. The directory
 * listing, apart from transcode, must be the same afterwards. cleanup deletes the guard files
 * after each row.
 */
#include "filesendworker.h"
#include "netnsguard.h"
#include "testfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real transcode script (and ffmpeg) on tiny media made here.
class TestUploadRealTranscode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void transcode_data();
    void transcode();

private:
    // Holds the generated sources, and for rows chosen elsewhere also the chosen copy; the
    // directory is removed along with the object.
    QTemporaryDir mWork;
    QString mAppDir;
    // Guard files written into the app dir by transcode; cleanup removes them after each row. A
    // path may appear twice, which only means a second harmless remove.
    QStringList mRemoveAfter;
};

// Waits up to 60 seconds. A timeout, a crash or a nonzero exit logs the command with its stderr
// and returns false. Stdout is copied into out only on success and only when out is given.
static bool runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

using TestFiles::readAll;

void TestUploadRealTranscode::initTestCase()
{
    QVERIFY(mWork.isValid());
    mAppDir = QCoreApplication::applicationDirPath();
    // The script is looked for one level above the binary's directory, at ffmpeg/ffmpeg.sh.
    QVERIFY2(QFile::exists(mAppDir + QStringLiteral("/../ffmpeg/ffmpeg.sh")),
             "the real transcode script must lie beside this binary's directory");

    const QString video = mWork.filePath(QStringLiteral("source.avi"));
    // A 160x120 pattern at 24 fps plus a mono 440 Hz PCM track, both one second long. -shortest
    // ends the file with the shorter stream, which the 1.0 duration column relies on.
    QVERIFY(runTool(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=160x120:rate=24:duration=1", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "1", "-c:v", "mpeg4",
                     "-c:a", "pcm_s16le", "-shortest", video}));

    const QString gif = mWork.filePath(QStringLiteral("source.gif"));
    // GIF source without audio, so its rows expect no audio stream in the output.
    QVERIFY(runTool(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=64x48:rate=2:duration=1", "-f", "gif", gif}));

    const QString png = mWork.filePath(QStringLiteral("source.png"));
    // One still frame; the 5.0 s duration its rows expect comes from the transcode, not from this
    // file.
    QVERIFY(runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                               "testsrc=size=100x80", "-frames:v", "1", png}));
}

void TestUploadRealTranscode::cleanup()
{
    for (const QString &path : qAsConst(mRemoveAfter))
        QFile::remove(path);
    mRemoveAfter.clear();
}

void TestUploadRealTranscode::transcode_data()
{
    // Rows give the source, the name it is chosen under, whether the chosen file lies in the app
    // dir, the resolution passed in, the panel size expected back, whether audio is expected, and
    // the duration in seconds. An empty resolution expects 512x512.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chosenName");
    QTest::addColumn<bool>("inAppDir");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<double>("duration");

    QTest::newRow("video, chosen elsewhere")
        << "source.avi"
        << "clip.AVI" << false << "720x720" << QSize(720, 720) << true << 1.0;
    QTest::newRow("video, chosen in the app dir")
        << "source.avi"
        << "film.avi" << true << "512x512" << QSize(512, 512) << true << 1.0;
    QTest::newRow("gif, chosen elsewhere, empty resolution")
        << "source.gif"
        << "anim.GIF" << false << "" << QSize(512, 512) << false << 1.0;
    QTest::newRow("gif, chosen in the app dir")
        << "source.gif"
        << "anim2.gif" << true << "720x720" << QSize(720, 720) << false << 1.0;
    QTest::newRow("still image, chosen elsewhere")
        << "source.png"
        << "still.PNG" << false << "640x640" << QSize(640, 640) << false << 5.0;
    QTest::newRow("still image, chosen in the app dir")
        << "source.png"
        << "pic.png" << true << "" << QSize(512, 512) << false << 5.0;
}

void TestUploadRealTranscode::transcode()
{
    QFETCH(QString, source);
    QFETCH(QString, chosenName);
    QFETCH(bool, inAppDir);
    QFETCH(QString, resolution);
    QFETCH(QSize, panel);
    QFETCH(bool, withSound);
    QFETCH(double, duration);

    const QByteArray content = readAll(mWork.filePath(source));
    // For app-dir rows no copy is made here: the guard loop below writes the chosen file itself
    // with the real content.
    const QString chosen = (inAppDir ? mAppDir : mWork.path()) + QLatin1Char('/') + chosenName;
    if (!inAppDir)
        QVERIFY(QFile::copy(mWork.filePath(source), chosen));
    // Files in the app dir named like the chosen file and like the plain
    // working copy name: neither may be read, overwritten or removed.
    const QString lowered = QFileInfo(chosenName).completeBaseName() + QLatin1Char('.') +
                            QFileInfo(chosenName).suffix().toLower();
    // Maps each guard path to the bytes it must still hold. With a lower-case name, lowered equals
    // chosenName; for example film.avi is written twice with the same bytes, while clip.AVI gives
    // two files, clip.AVI and clip.avi.
    QMap<QString, QByteArray> guarded;
    for (const QString &name : {chosenName, lowered}) {
        const QString path = mAppDir + QLatin1Char('/') + name;
        // Only the chosen file of an app-dir row holds real media; every other guard holds
        // SENTINEL.
        const QByteArray bytes = inAppDir && name == chosenName ? content : "SENTINEL";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        guarded.insert(path, bytes);
        mRemoveAfter << path;
    }
    const QString outputName = QFileInfo(chosenName).completeBaseName() + QStringLiteral(".mp4");
    // Taken after the guards exist, so the final comparison shows only what the worker left.
    // transcode is dropped because the worker creates its output there.
    QStringList before =
        QDir(mAppDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    before.removeAll(QStringLiteral("transcode"));

    FileSendWorker worker;
    QSignalSpy spy(&worker, &FileSendWorker::fileSendProgress);
    const QString output = worker.transcodeToValidFile(chosen, resolution);
    // Named like the chosen file, in a folder of the worker's own.
    QCOMPARE(QFileInfo(output).fileName(), outputName);
    // The output's parent must itself lie in appDir/transcode, so the layout is transcode/<worker
    // folder>/<name>.mp4.
    QCOMPARE(QFileInfo(QFileInfo(output).absolutePath()).absolutePath(),
             mAppDir + QStringLiteral("/transcode"));

    // A successful run emits no progress report.
    QCOMPARE(spy.count(), 0);
    QByteArray json;
    QVERIFY(runTool(QStringLiteral("ffprobe"),
                    {"-v", "error", "-show_entries",
                     "format=format_name,duration:stream=codec_type,codec_name,profile,width,"
                     "height,pix_fmt,channels,sample_rate",
                     "-of", "json", output},
                    &json));
    const QJsonObject probe = QJsonDocument::fromJson(json).object();
    QVERIFY2(probe.value("format").toObject().value("format_name").toString().contains("mp4"),
             json.constData());
    const double seconds = probe.value("format").toObject().value("duration").toString().toDouble();
    QVERIFY2(qAbs(seconds - duration) < 0.5, json.constData());

    QJsonObject videoStream, audioStream;
    int videoCount = 0, audioCount = 0;
    // Streams are counted by type, and the last of each type is kept. The detail checks can rely
    // on it only because exactly one video stream, and one or no audio stream, is required.
    for (const QJsonValue &v : probe.value("streams").toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value("codec_type").toString() == "video") {
            videoStream = s;
            ++videoCount;
        } else if (s.value("codec_type").toString() == "audio") {
            audioStream = s;
            ++audioCount;
        }
    }
    QCOMPARE(videoCount, 1);
    QCOMPARE(videoStream.value("codec_name").toString(), QStringLiteral("h264"));
    QVERIFY2(videoStream.value("profile").toString().contains("Baseline"), json.constData());
    QCOMPARE(QSize(videoStream.value("width").toInt(), videoStream.value("height").toInt()), panel);
    QCOMPARE(videoStream.value("pix_fmt").toString(), QStringLiteral("yuvj420p"));
    QCOMPARE(audioCount, withSound ? 1 : 0);
    if (withSound) {
        QCOMPARE(audioStream.value("codec_name").toString(), QStringLiteral("mp3"));
        // The source track is mono at 44100 Hz, so two channels at 22050 Hz show the transcoder's
        // own audio settings took effect.
        QCOMPARE(audioStream.value("channels").toInt(), 2);
        QCOMPARE(audioStream.value("sample_rate").toString(), QStringLiteral("22050"));
    }

    // Every guard, and the chosen file wherever it lay, must still hold the bytes it had before
    // the run.
    for (auto it = guarded.cbegin(); it != guarded.cend(); ++it)
        QCOMPARE(readAll(it.key()), it.value());
    QCOMPARE(readAll(chosen), content);
    QStringList after =
        QDir(mAppDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    after.removeAll(QStringLiteral("transcode"));
    QCOMPARE(after, before); // the working copy is gone
}

ORVANE_NETWORK_TEST_MAIN(TestUploadRealTranscode)
#include "tst_uploadrealtranscode.moc"
