/*
 * Tests FileSendWorker::transcodeToValidFile and sendFiles against a shell script that setScript
 * writes at ../ffmpeg/ffmpeg.sh, relative to the binary's directory. Every script records its
 * arguments, one per line, into rec/args and copies the file after -i into rec/input. It then acts
 * out one ScriptMode: write the output, copy the input, fail, kill itself, sleep, or be absent or
 * not executable. The tests read these records back to check the argument list, that the input was
 * a working copy in the app dir holding the chosen bytes, where the output lands, and what is
 * reported. init clears the records and snapshots the app dir so leftovers show.
 */
#include "fakedevice.h"
#include "filesendworker.h"
#include "netnsguard.h"
#include "testfiles.h"
#include "transferpeer.h"
#include "uploadreports.h"
#include "uploadresult.h"

#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Transcoding against a stand-in transcode script that records what it was
// given. The script is looked up beside this binary's own directory, which
// is private to this test (see CMakeLists.txt).
class TestUploadTranscode : public QObject
{
    Q_OBJECT

public:
    // Chooses what the next script written by setScript does; Q_ENUM lets data rows carry it as a
    // column.
    enum ScriptMode
    {
        // Exits 0 without writing any output.
        Succeeds,
        // Writes TRANSCODED to the last argument, the output path, then exits 0.
        SucceedsWithOutput,
        Exits1,
        // Writes the output, then exits 1.
        Exits1WithOutput,
        // Sends SIGKILL to its own shell, so the run ends by signal rather than by exit status.
        Killed,
        // Leaves no script at all.
        Missing,
        // Has read and write permission only.
        NotExecutable,
        // Replaces itself with a 60 second sleep that the worker has to end.
        Sleeps,
        // Copies the recorded input to the output, so each output carries its own source's bytes.
        CopiesInput
    };
    Q_ENUM(ScriptMode)

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void arguments_data();
    void arguments();
    void createsTranscodeDirectory();
    void failedRun_data();
    void failedRun();
    void staleOutputRemovedBeforeRun();
    void twoCopiesKeepTheirOwnOutputs();
    void undeletableOldOutputFailsTranscode();
    void unreadableSourceFailsTranscode_data();
    void unreadableSourceFailsTranscode();
    void nameClashInAppDir_data();
    void nameClashInAppDir();
    void sendFilesWithTranscode_data();
    void sendFilesWithTranscode();
    // Runs a worker thread of its own; keep it last.
    void stopRequestEndsTranscode();

private:
    void setScript(ScriptMode mode);
    QString makeSource(const QString &name, const QByteArray &content);
    // With an empty name this gives the folder the script records into.
    QString record(const QString &name) const
    {
        return mWork.filePath(QStringLiteral("rec/") + name);
    }
    QStringList recordedArgs() const;
    QByteArray recordedInput() const;
    QStringList appDirEntries() const;
    void checkWorkingCopyPath(const QString &workingCopy, const QString &chosenName);
    void checkOutputPath(const QString &output, const QString &outputName);

    // Holds rec/ for the script's records and src/ for the chosen sources.
    QTemporaryDir mWork;
    QString mAppDir;
    // Rewritten by setScript for every test that runs the worker.
    QString mScript;
    // Shared parent of the workers' own output folders.
    QString mTranscodeDir;
    // Sorted app-dir listing from init, compared by tests that must leave nothing behind.
    QStringList mAppDirBefore;
    QStringList mRemoveAfter;
};

using UploadReports::Report;
using UploadReports::report;

using TestFiles::readAll;

// A failing QVERIFY or QCOMPARE here only returns from this helper, and the calling test carries
// on.
static void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), qint64(content.size()));
}

void TestUploadTranscode::initTestCase()
{
    QVERIFY(mWork.isValid());
    QVERIFY(QDir().mkpath(mWork.filePath(QStringLiteral("rec"))));
    QVERIFY(QDir().mkpath(mWork.filePath(QStringLiteral("src"))));
    mAppDir = QCoreApplication::applicationDirPath();
    mScript = mAppDir + QStringLiteral("/../ffmpeg/ffmpeg.sh");
    mTranscodeDir = mAppDir + QStringLiteral("/transcode");
    // This binary must not share its stand-in with another test.
    QVERIFY2(!QFileInfo(mAppDir).fileName().isEmpty() &&
                 QFileInfo(mAppDir + QStringLiteral("/.."))
                     .canonicalFilePath()
                     .endsWith(QLatin1String("upload-transcode")),
             qPrintable(mAppDir));
    // Both directories exist before any test; createsTranscodeDirectory removes transcode to show
    // that the worker makes it again.
    QVERIFY(QDir().mkpath(QFileInfo(mScript).absolutePath()));
    QVERIFY(QDir().mkpath(mTranscodeDir));
    // Needed so DeviceInfo can pass through queued calls.
    qRegisterMetaType<DeviceInfo>();
}

void TestUploadTranscode::init()
{
    // Old records are removed so a script that never started shows as a missing args file, not as
    // the previous test's record.
    QFile::remove(record(QStringLiteral("args")));
    QFile::remove(record(QStringLiteral("input")));
    mAppDirBefore = appDirEntries();
}

void TestUploadTranscode::cleanup()
{
    for (const QString &path : qAsConst(mRemoveAfter))
        QFile::remove(path);
    mRemoveAfter.clear();
}

void TestUploadTranscode::setScript(ScriptMode mode)
{
    // Removing first makes Missing leave nothing, and gives every other mode a fresh file.
    QFile::remove(mScript);
    if (mode == Missing)
        return;
    // After the loop, prev holds the last argument, the output path, which the mode lines below
    // write to.
    QByteArray body = "#!/bin/sh\n"
                      "rec='" +
                      record(QString()).toUtf8() +
                      "'\n"
                      ": > \"$rec/args\"\n"
                      "prev=\n"
                      "for a in \"$@\"; do\n"
                      "  printf '%s\\n' \"$a\" >> \"$rec/args\"\n"
                      "  if [ \"$prev\" = \"-i\" ]; then cp \"$a\" \"$rec/input\"; fi\n"
                      "  prev=$a\n"
                      "done\n";
    if (mode == SucceedsWithOutput || mode == Exits1WithOutput)
        body += "printf 'TRANSCODED' > \"$prev\"\n";
    if (mode == CopiesInput)
        body += "cp \"$rec/input\" \"$prev\"\n";
    if (mode == Killed)
        body += "kill -9 $$\n";
    if (mode == Sleeps)
        body += "exec sleep 60\n";
    // Every mode that reaches this line without exit 1 ends with status 0.
    body += (mode == Exits1 || mode == Exits1WithOutput) ? "exit 1\n" : "exit 0\n";

    // Written aside and renamed, so a script that just ran is never rewritten
    // in place.
    QSaveFile file(mScript);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
    QVERIFY(file.commit());
    // Without the execute bits the file exists, but starting it fails.
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    if (mode != NotExecutable)
        perms |= QFile::ExeOwner | QFile::ExeGroup;
    QVERIFY(QFile::setPermissions(mScript, perms));
}

QString TestUploadTranscode::makeSource(const QString &name, const QByteArray &content)
{
    const QString path = mWork.filePath(QStringLiteral("src/") + name);
    writeFile(path, content);
    return path;
}

QStringList TestUploadTranscode::recordedArgs() const
{
    // Each argument ends with a newline, so the last one is chopped before splitting. For example
    // "-y\n-i\nX\n" gives {-y, -i, X}, with no empty entry at the end.
    QString text = QString::fromUtf8(readAll(record(QStringLiteral("args"))));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QByteArray TestUploadTranscode::recordedInput() const
{
    return readAll(record(QStringLiteral("input")));
}

QStringList TestUploadTranscode::appDirEntries() const
{
    // Hidden and system entries are included, so a leftover working copy shows up even under a
    // dot-name.
    QStringList entries = QDir(mAppDir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                                  QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

// The working copy lies in the application directory, keeps the chosen
// file's extension in lower case, is not simply named like the chosen file,
// and is gone once the step has returned.
void TestUploadTranscode::checkWorkingCopyPath(const QString &workingCopy,
                                               const QString &chosenName)
{
    const QFileInfo info(workingCopy);
    QCOMPARE(info.absolutePath(), mAppDir);
    QCOMPARE(info.suffix(), QFileInfo(chosenName).suffix().toLower());
    // The name must differ from the chosen one even ignoring case, so a same-named file in the app
    // dir can never be the working copy.
    QVERIFY2(info.fileName() != chosenName &&
                 info.fileName().compare(chosenName, Qt::CaseInsensitive) != 0,
             qPrintable(workingCopy));
    // Holds only once the worker has returned.
    QVERIFY2(!info.exists(), qPrintable(workingCopy));
}

// The output is named like the chosen file, lies in a folder of the
// worker's own inside the transcode directory, readable by the owner only.
void TestUploadTranscode::checkOutputPath(const QString &output, const QString &outputName)
{
    const QFileInfo info(output);
    QCOMPARE(info.fileName(), outputName);
    const QFileInfo folder(info.absolutePath());
    // The folder's parent must be the transcode dir, which gives one folder per worker.
    QCOMPARE(folder.absolutePath(), QFileInfo(mTranscodeDir).absoluteFilePath());
    QVERIFY2(folder.isDir(), qPrintable(output));
    // Every group and other permission bit must be clear.
    QCOMPARE(folder.permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther |
                                     QFile::WriteGroup | QFile::ExeOther | QFile::ExeGroup),
             QFile::Permissions());
}

void TestUploadTranscode::arguments_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("outputName");
    QTest::addColumn<QStringList>("expected");

    // INPUT and OUTPUT are replaced in arguments() by the recorded working copy and the returned
    // output.
    const QStringList common = {"-c:v", "libx264", "-vprofile", "baseline"};
    const QStringList rate = {"-r",       "24", "-refs",    "1",  "-b:v", "1M",
                              "-maxrate", "1M", "-bufsize", "2M", "-c:a", "libmp3lame"};
    // Video adds two-channel 22050 Hz audio. Gif forces the gif demuxer and has no audio options.
    // Still loops the single image, uses level 3 instead of 30, and stops at 5 seconds.
    auto video = [&](const QString &size) {
        return QStringList{"-y", "-i", "INPUT"} + common + QStringList{"-level", "30", "-s", size} +
               rate + QStringList{"-ac", "2", "-ar", "22050", "-pix_fmt", "yuvj420p", "OUTPUT"};
    };
    auto gif = [&](const QString &size) {
        return QStringList{"-y", "-f", "gif", "-i", "INPUT"} + common +
               QStringList{"-level", "30", "-s", size} + rate +
               QStringList{"-pix_fmt", "yuvj420p", "OUTPUT"};
    };
    auto still = [&](const QString &size) {
        return QStringList{"-y", "-loop", "1", "-i", "INPUT"} + common +
               QStringList{"-level", "3", "-s", size} + rate +
               QStringList{"-pix_fmt", "yuvj420p", "-t", "5", "OUTPUT"};
    };

    QTest::newRow("video") << "clip.avi"
                           << "720x720"
                           << "clip.mp4" << video("720x720");
    // An empty resolution expects 512x512, for still images as well.
    QTest::newRow("video, upper-case extension, empty resolution")
        << "Trip.MKV"
        << ""
        << "Trip.mp4" << video("512x512");
    // An .Mp4 source is transcoded too, and its output suffix is lower case.
    QTest::newRow("video already mp4") << "holiday.Mp4"
                                       << "1024x1024"
                                       << "holiday.mp4" << video("1024x1024");
    QTest::newRow("anim.GIF") << "anim.GIF"
                              << "1024x1024"
                              << "anim.mp4" << gif("1024x1024");
    QTest::newRow("still.png, empty resolution") << "still.png"
                                                 << ""
                                                 << "still.mp4" << still("512x512");
    QTest::newRow("photo.JPG") << "photo.JPG"
                               << "640x640"
                               << "photo.mp4" << still("640x640");
    // Only the last suffix changes: my trip.v2.bmp gives my trip.v2.mp4, and the spaces stay
    // inside one argument.
    QTest::newRow("name with spaces and dots") << "my trip.v2.bmp"
                                               << "720x720"
                                               << "my trip.v2.mp4" << still("720x720");
}

void TestUploadTranscode::arguments()
{
    QFETCH(QString, chosen);
    QFETCH(QString, resolution);
    QFETCH(QString, outputName);
    QFETCH(QStringList, expected);

    setScript(Succeeds);
    const QByteArray content = "content of " + chosen.toUtf8();
    const QString source = makeSource(chosen, content);
    FileSendWorker worker;
    QSignalSpy spy(&worker, &FileSendWorker::fileSendProgress);

    const QString output = worker.transcodeToValidFile(source, resolution);

    checkOutputPath(output, outputName);
    QCOMPARE(spy.count(), 0);
    const QStringList args = recordedArgs();
    // If -i is missing, indexOf returns -1, inputAt becomes 0 and the check fails.
    const int inputAt = args.indexOf(QStringLiteral("-i")) + 1;
    QVERIFY(inputAt > 0 && inputAt < args.size());
    const QString input = args.at(inputAt);
    // The anchored patterns replace only whole arguments, never parts of other strings.
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^INPUT$")), input);
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^OUTPUT$")), output);
    QCOMPARE(args, expected);
    checkWorkingCopyPath(input, chosen);
    QCOMPARE(recordedInput(), content);
    // Nothing new in the app dir, so the working copy was removed after the run.
    QCOMPARE(appDirEntries(), mAppDirBefore);
}

void TestUploadTranscode::createsTranscodeDirectory()
{
    QVERIFY(QDir(mTranscodeDir).removeRecursively());
    setScript(SucceedsWithOutput);
    FileSendWorker worker;
    const QString output =
        worker.transcodeToValidFile(makeSource(QStringLiteral("a.avi"), "x"), QString());
    checkOutputPath(output, QStringLiteral("a.mp4"));
    QCOMPARE(readAll(output), QByteArray("TRANSCODED"));
}

void TestUploadTranscode::failedRun_data()
{
    QTest::addColumn<ScriptMode>("mode");
    QTest::newRow("exit status 1") << Exits1;
    QTest::newRow("exit status 1 after writing output") << Exits1WithOutput;
    QTest::newRow("ended by a signal") << Killed;
    QTest::newRow("script missing") << Missing;
    QTest::newRow("script not executable") << NotExecutable;
}

// A failed run is reported once, for the working copy, and the output path
// is still returned, with nothing there that could be sent.
void TestUploadTranscode::failedRun()
{
    QFETCH(ScriptMode, mode);
    setScript(mode);
    const QString source = makeSource(QStringLiteral("Clip.AVI"), "video bytes");
    FileSendWorker worker;
    QSignalSpy spy(&worker, &FileSendWorker::fileSendProgress);

    bool ok = true;
    const QString output = worker.transcodeToValidFile(source, QStringLiteral("720x720"), &ok);

    // The output path is returned on every kind of failure.
    checkOutputPath(output, QStringLiteral("Clip.mp4"));
    QVERIFY(!ok);
    QVERIFY(!QFile::exists(output));
    QCOMPARE(spy.count(), 1);
    const QString workingCopy = spy.at(0).at(0).toString();
    QCOMPARE(report(spy.at(0)), report(workingCopy, 100, UploadResult::TranscodeFailed));
    checkWorkingCopyPath(workingCopy, QStringLiteral("Clip.AVI"));
    if (mode != Missing && mode != NotExecutable) {
        // In a video run, at(2) is the value after -y and -i, the working copy.
        QCOMPARE(recordedArgs().at(2), workingCopy);
        QCOMPARE(recordedInput(), QByteArray("video bytes"));
    } else {
        // A script that could not start recorded nothing, and init has cleared the old record.
        QVERIFY(!QFile::exists(record(QStringLiteral("args"))));
    }
    QCOMPARE(appDirEntries(), mAppDirBefore);
}

// An output left from an earlier upload must not be sent in place of a new
// one that the transcoder failed to write.
void TestUploadTranscode::staleOutputRemovedBeforeRun()
{
    // What another running copy keeps in the shared directory is not ours.
    const QString others = mTranscodeDir + QStringLiteral("/clip.mp4");
    // A file of the same name in the shared transcode dir, outside this worker's folder.
    writeFile(others, "OTHER COPY");
    mRemoveAfter << others;
    FileSendWorker worker;
    setScript(SucceedsWithOutput);
    // The first run leaves TRANSCODED in the worker's folder. The second run, whose script writes
    // nothing, must find that file removed, while the shared file keeps its bytes.
    const QString stale =
        worker.transcodeToValidFile(makeSource(QStringLiteral("clip.avi"), "old"), QString());
    QCOMPARE(readAll(stale), QByteArray("TRANSCODED"));

    setScript(Succeeds);
    bool ok = false;
    QCOMPARE(
        worker.transcodeToValidFile(makeSource(QStringLiteral("clip.avi"), "new"), QString(), &ok),
        stale);
    QVERIFY(ok);
    QVERIFY(!QFile::exists(stale));
    QCOMPARE(readAll(others), QByteArray("OTHER COPY"));
}

// Regression: two running copies converting two files of the same name wrote
// one output, and both sent whichever finished last. Each copy's output is
// its own, keeps the name the device sees, and goes with the copy.
void TestUploadTranscode::twoCopiesKeepTheirOwnOutputs()
{
    // CopiesInput makes each output hold its source bytes, FIRST or SECOND, so one output shared
    // by both workers would show.
    setScript(CopiesInput);
    QVERIFY(QDir().mkpath(mWork.filePath(QStringLiteral("src/first"))));
    QVERIFY(QDir().mkpath(mWork.filePath(QStringLiteral("src/second"))));
    const QString firstSource = makeSource(QStringLiteral("first/clip.avi"), "FIRST");
    const QString secondSource = makeSource(QStringLiteral("second/clip.avi"), "SECOND");
    auto first = std::make_unique<FileSendWorker>();
    auto second = std::make_unique<FileSendWorker>();

    bool firstOk = false;
    bool secondOk = false;
    const QString firstOutput = first->transcodeToValidFile(firstSource, QString(), &firstOk);
    const QString secondOutput = second->transcodeToValidFile(secondSource, QString(), &secondOk);

    QVERIFY(firstOk && secondOk);
    QVERIFY(firstOutput != secondOutput);
    checkOutputPath(firstOutput, QStringLiteral("clip.mp4"));
    checkOutputPath(secondOutput, QStringLiteral("clip.mp4"));
    QCOMPARE(readAll(firstOutput), QByteArray("FIRST"));
    QCOMPARE(readAll(secondOutput), QByteArray("SECOND"));

    const QString firstFolder = QFileInfo(firstOutput).absolutePath();
    // Destroying the first worker removes its folder, but not the second worker's output or the
    // transcode dir.
    first.reset();
    QVERIFY(!QFileInfo::exists(firstFolder));
    QCOMPARE(readAll(secondOutput), QByteArray("SECOND"));
    QVERIFY(QFileInfo(mTranscodeDir).isDir());
}

// An old output that cannot be removed (here a folder in its place) would
// be taken for this run's result: the run is not even started.
void TestUploadTranscode::undeletableOldOutputFailsTranscode()
{
    setScript(SucceedsWithOutput);
    FileSendWorker worker;
    const QString earlier =
        worker.transcodeToValidFile(makeSource(QStringLiteral("earlier.avi"), "x"), QString());
    // This is the path the next run will compute inside the same worker folder. A non-empty folder
    // there cannot be removed as a file.
    const QString blocked = QFileInfo(earlier).absolutePath() + QStringLiteral("/blocked.mp4");
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inside")));
    auto removeBlocked = qScopeGuard([blocked] { QDir(blocked).removeRecursively(); });
    // Clearing the record lets the check below prove the script never ran.
    QFile::remove(record(QStringLiteral("args")));
    QSignalSpy spy(&worker, &FileSendWorker::fileSendProgress);

    bool ok = true;
    QCOMPARE(
        worker.transcodeToValidFile(makeSource(QStringLiteral("blocked.avi"), "x"), QString(), &ok),
        blocked);
    QVERIFY(!ok);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(1).toInt(), 100);
    QCOMPARE(spy.at(0).at(2).toInt(), int(UploadResult::TranscodeFailed));
    QVERIFY(!QFile::exists(record(QStringLiteral("args"))));
    QVERIFY(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
}

void TestUploadTranscode::unreadableSourceFailsTranscode_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("file gone") << false;
    QTest::newRow("folder of a video's name") << true;
}

// Regression: the working copy's result was dropped, and a source that could
// not be read was transcoded from an empty copy into a "video" to be sent.
void TestUploadTranscode::unreadableSourceFailsTranscode()
{
    QFETCH(bool, folder);
    setScript(SucceedsWithOutput);
    QFile::remove(record(QStringLiteral("args")));
    // Never created as a file: the folder row makes a directory here, and the other row leaves
    // nothing.
    const QString source = mWork.filePath(QStringLiteral("src/unreadable.avi"));
    if (folder)
        QVERIFY(QDir().mkpath(source));
    // The guard removes the directory even when a check returns early.
    auto removeSource = qScopeGuard([source] { QDir(source).removeRecursively(); });
    FileSendWorker worker;
    QSignalSpy spy(&worker, &FileSendWorker::fileSendProgress);

    bool ok = true;
    const QString output = worker.transcodeToValidFile(source, QString(), &ok);

    QVERIFY(!ok);
    QVERIFY(!QFile::exists(output));
    QVERIFY(!QFile::exists(record(QStringLiteral("args"))));
    QCOMPARE(spy.count(), 1);
    const QString workingCopy = spy.at(0).at(0).toString();
    QCOMPARE(report(spy.at(0)), report(workingCopy, 100, UploadResult::TranscodeFailed));
    QCOMPARE(appDirEntries(), mAppDirBefore);
}

void TestUploadTranscode::nameClashInAppDir_data()
{
    QTest::addColumn<bool>("chosenInAppDir");
    QTest::addColumn<ScriptMode>("mode");
    QTest::newRow("chosen elsewhere, transcoder succeeds") << false << SucceedsWithOutput;
    QTest::newRow("chosen elsewhere, transcoder fails") << false << Exits1;
    QTest::newRow("chosen in app dir, transcoder succeeds") << true << SucceedsWithOutput;
    QTest::newRow("chosen in app dir, transcoder fails") << true << Exits1;
}

// A file in the application directory that is named like the working copy
// would be (the chosen file itself, or an unrelated one) is neither read,
// overwritten nor removed.
void TestUploadTranscode::nameClashInAppDir()
{
    QFETCH(bool, chosenInAppDir);
    QFETCH(ScriptMode, mode);

    // own.avi in the app dir is either the chosen file (CHOSEN) or an unrelated file (SENTINEL)
    // next to a chosen copy in src. inAppDirContent is what that app-dir file must still hold.
    const QString inAppDir = mAppDir + QStringLiteral("/own.avi");
    QString chosen = inAppDir;
    QByteArray inAppDirContent = "CHOSEN";
    writeFile(inAppDir, chosenInAppDir ? QByteArray("CHOSEN") : QByteArray("SENTINEL"));
    mRemoveAfter << inAppDir;
    if (!chosenInAppDir) {
        chosen = makeSource(QStringLiteral("own.avi"), "CHOSEN");
        inAppDirContent = "SENTINEL";
    }
    const QStringList before = appDirEntries();
    setScript(mode);
    FileSendWorker worker;

    worker.transcodeToValidFile(chosen, QString());

    // The script saw CHOSEN, so the real chosen file was read and never the SENTINEL one.
    QCOMPARE(recordedInput(), QByteArray("CHOSEN"));
    // The working copy is never the app-dir file itself.
    QVERIFY(recordedArgs().at(2) != inAppDir);
    QCOMPARE(readAll(inAppDir), inAppDirContent);
    QCOMPARE(readAll(chosen), QByteArray("CHOSEN"));
    QCOMPARE(appDirEntries(), before);
}

void TestUploadTranscode::sendFilesWithTranscode_data()
{
    QTest::addColumn<ScriptMode>("mode");
    // failureReported means a TranscodeFailed report for the working copy comes between the start
    // report and the end report.
    QTest::addColumn<bool>("failureReported");
    QTest::addColumn<int>("endResult");
    QTest::addColumn<bool>("outputSent");

    QTest::newRow("transcoded and sent")
        << SucceedsWithOutput << false << int(UploadResult::Sent) << true;
    // What a failed run wrote is no playable video; it must not be sent.
    QTest::newRow("failed run that wrote output")
        << Exits1WithOutput << true << int(UploadResult::NotSent) << false;
    QTest::newRow("failed run, no output") << Exits1 << true << int(UploadResult::NotSent) << false;
    // A run that exits 0 but writes nothing still ends as NotSent, and nothing goes to the device.
    QTest::newRow("run succeeded, no output")
        << Succeeds << false << int(UploadResult::NotSent) << false;
}

void TestUploadTranscode::sendFilesWithTranscode()
{
    QFETCH(ScriptMode, mode);
    QFETCH(bool, failureReported);
    QFETCH(int, endResult);
    QFETCH(bool, outputSent);

    // Listens at the address given to sendFiles.
    FakeDevice device(QStringLiteral("192.168.2.1"), 8002);
    device.setHandler(TransferPeer::acking('\x01'));
    QVERIFY(device.listen());
    setScript(mode);
    const QString source = makeSource(QStringLiteral("clip.MOV"), "camera bytes");
    FileSendWorker worker;
    QSignalSpy spy(&worker, &FileSendWorker::fileSendProgress);

    DeviceInfo info;
    // The record carries 720x720, which the -s argument must take instead of the 512x512 default.
    info.reset(QStringLiteral("192.168.2.1"), QStringLiteral("720x720"), QStringLiteral("8M"), 0);
    // 0 is expected in every row, even when the file is not sent.
    QCOMPARE(worker.sendFiles({source}, QStringLiteral("192.168.2.1"), info), 0);

    // The panel size comes from the device record that came with the batch.
    const QStringList args = recordedArgs();
    QCOMPARE(args.at(args.indexOf(QStringLiteral("-s")) + 1), QStringLiteral("720x720"));

    // Reports relayed from the transfer carry the output's path; all others
    // are checked in order.
    QList<QList<QVariant>> reports;
    // Reports relayed during the transfer vary in number, so they are only range-checked: 10 to 99
    // and UnderWay.
    for (const QList<QVariant> &r : qAsConst(spy)) {
        const QString name = r.at(0).toString();
        if (name.startsWith(mTranscodeDir + QLatin1Char('/')) &&
            name.endsWith(QLatin1String("/clip.mp4"))) {
            checkOutputPath(name, QStringLiteral("clip.mp4"));
            QVERIFY(r.at(1).toInt() >= 10 && r.at(1).toInt() <= 99);
            QCOMPARE(r.at(2).toInt(), int(UploadResult::UnderWay));
            continue;
        }
        reports << r;
    }
    // Expected order: the source at 10 and UnderWay, then the optional failure for the working
    // copy, then the source at 100 with endResult.
    QStringList expected{report(source, 10, UploadResult::UnderWay)};
    if (failureReported) {
        QCOMPARE(reports.size(), 3);
        expected << report(reports.at(1).at(0).toString(), 100, UploadResult::TranscodeFailed);
        checkWorkingCopyPath(reports.at(1).at(0).toString(), QStringLiteral("clip.MOV"));
    }
    expected << report(source, 100, endResult);
    QStringList actual;
    for (const QList<QVariant> &r : qAsConst(reports))
        actual << report(r);
    QCOMPARE(actual, expected);

    bool wellFormed = false;
    if (outputSent) {
        // 8 and 10 are the lengths of clip.mp4 and TRANSCODED.
        QVERIFY(device.waitForBytes(1 + 16 + 8 + 10, 5000));
        const auto files = TransferPeer::parse(device.received(), &wellFormed);
        QVERIFY(wellFormed);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).name, QByteArray("clip.mp4"));
        QCOMPARE(files.at(0).content, QByteArray("TRANSCODED"));
    } else {
        QCOMPARE(device.received(), QByteArray());
    }
}

// A stop request (program exit) during a long transcode ends the transcoder
// and the batch instead of waiting for them.
void TestUploadTranscode::stopRequestEndsTranscode()
{
    setScript(Sleeps);
    const QString video = makeSource(QStringLiteral("long.avi"), "long");
    const QString next = makeSource(QStringLiteral("next.bin"), "next");
    QThread thread;
    FileSendWorker worker;
    worker.moveToThread(&thread);
    QStringList reports;
    // reports is written on the worker thread and read here only after wait.
    QMutex mutex;
    connect(
        &worker, &FileSendWorker::fileSendProgress, &worker,
        [&](const QString &name, int progress, int ret) {
            {
                QMutexLocker lock(&mutex);
                reports << report(name, progress, ret);
            }
            // The direct connection runs on the worker's thread, so the stop is requested there as
            // soon as the 10 report for the video is emitted.
            if (progress == 10)
                QThread::currentThread()->requestInterruption();
        },
        Qt::DirectConnection);
    thread.start();

    // Blocks until sendFiles returns. Moving the worker back to the main thread first lets it be
    // destroyed there with the other stack objects.
    QMetaObject::invokeMethod(
        &worker,
        [&] {
            // No address: the transfer socket stays on the main thread.
            worker.sendFiles({video, next}, QString(), DeviceInfo());
            worker.moveToThread(QCoreApplication::instance()->thread());
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    QVERIFY(thread.wait(10000));

    // Three reports: the start, a report at 100 for a path ending in .avi, then NotSent for the
    // video. next.bin gets none because the batch stopped.
    QCOMPARE(reports.size(), 3);
    QCOMPARE(reports.at(0), report(video, 10, UploadResult::UnderWay));
    QVERIFY2(reports.at(1).endsWith(QLatin1String(".avi, 100, 1)")), qPrintable(reports.at(1)));
    QCOMPARE(reports.at(2), report(video, 100, UploadResult::NotSent));
    QCOMPARE(appDirEntries(), mAppDirBefore);
}

ORVANE_NETWORK_TEST_MAIN(TestUploadTranscode)
#include "tst_uploadtranscode.moc"
