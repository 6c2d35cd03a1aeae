#include "filesendworker.h"

#include "linkresult.h"
#include "socketmanager.h"
#include "transcodelocation.h"
#include "uploadresult.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

namespace {

const QStringList kVideoExtensions = {
    QStringLiteral(".mp4"), QStringLiteral(".avi"),  QStringLiteral(".mov"), QStringLiteral(".wmv"),
    QStringLiteral(".mkv"), QStringLiteral(".rmvb"), QStringLiteral(".flv")};
const QStringList kImageExtensions = {QStringLiteral(".bmp"), QStringLiteral(".jpg"),
                                      QStringLiteral(".gif"), QStringLiteral(".png")};

const QString kDefaultResolution = QStringLiteral("512x512");
constexpr int kTranscoderPollMs = 200;

// Both searches start at the second-to-last character, so a trailing
// separator is never taken as the one that splits the name.
QString fileNameOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'), -2);
    return path.mid(slash + 1);
}

int extensionStart(const QString &name)
{
    return name.lastIndexOf(QLatin1Char('.'), -2);
}

// The name with its extension lower-cased (unchanged when it has none).
QString withLowerExtension(const QString &name)
{
    const int dot = extensionStart(name);
    if (dot < 0)
        return name;
    return name.left(dot) + name.mid(dot).toLower();
}

bool hasExtensionFrom(const QString &path, const QStringList &extensions)
{
    const QString name = withLowerExtension(fileNameOf(path));
    if (extensionStart(name) < 0)
        return false;
    for (const QString &ext : extensions) {
        if (name.endsWith(ext))
            return true;
    }
    return false;
}

// Streams the source into the already open working copy.
bool copyInto(const QString &sourcePath, QFile &target)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk;
    while (!(chunk = source.read(64 * 1024)).isEmpty()) {
        if (target.write(chunk) != chunk.size())
            return false;
    }
    return target.flush();
}

// The transfer's progress state as the worker reports it.
int uploadResultOf(int transferState)
{
    return transferState == TransferProgress::Failed ? UploadResult::TransferFailed
                                                     : UploadResult::UnderWay;
}

bool interruptionRequested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

} // namespace

FileSendWorker::FileSendWorker(QObject *parent) : QObject(parent)
{
    connect(SocketManager::getInstance(), &SocketManager::fileSendProgress, this,
            [this](QString fileName, int progress, int state) {
                if (runningBatchStopped(mBatchesRun))
                    return;
                // The transfer's 0..99 fills the part of the bar after the
                // transcode step (0..10); its failure report of 100 stays 100.
                emit fileSendProgress(fileName, 10 + progress * 9 / 10, uploadResultOf(state));
            });
}

FileSendWorker::~FileSendWorker() = default;

QStringList FileSendWorker::transcodeArguments(const QString &input, const QString &size,
                                               const QString &output)
{
    const bool video = isVideoFile(input);
    const bool gif = !video && input.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
    const bool still = !video && !gif;

    QStringList args{QStringLiteral("-y")};
    if (gif)
        args << QStringLiteral("-f") << QStringLiteral("gif");
    else if (still)
        args << QStringLiteral("-loop") << QStringLiteral("1");
    args << QStringLiteral("-i") << input;
    args << QStringLiteral("-c:v") << QStringLiteral("libx264");
    args << QStringLiteral("-vprofile") << QStringLiteral("baseline");
    args << QStringLiteral("-level") << (still ? QStringLiteral("3") : QStringLiteral("30"));
    args << QStringLiteral("-s") << size;
    args << QStringLiteral("-r") << QStringLiteral("24");
    args << QStringLiteral("-refs") << QStringLiteral("1");
    args << QStringLiteral("-b:v") << QStringLiteral("1M");
    args << QStringLiteral("-maxrate") << QStringLiteral("1M");
    args << QStringLiteral("-bufsize") << QStringLiteral("2M");
    args << QStringLiteral("-c:a") << QStringLiteral("libmp3lame");
    if (video)
        args << QStringLiteral("-ac") << QStringLiteral("2") << QStringLiteral("-ar")
             << QStringLiteral("22050");
    args << QStringLiteral("-pix_fmt") << QStringLiteral("yuvj420p");
    if (still)
        args << QStringLiteral("-t") << QStringLiteral("5");
    args << output;
    return args;
}

QString FileSendWorker::transcodeScript()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../ffmpeg/ffmpeg.sh");
}

QString FileSendWorker::outputDirectory(const QString &transcodeDir)
{
    // Made again when it went (the cache emptied while running) or when the
    // transcode directory moved.
    if (!mOutputDir || !mOutputDir->isValid() || !QFileInfo(mOutputDir->path()).isDir() ||
        QFileInfo(mOutputDir->path()).absolutePath() != QFileInfo(transcodeDir).absoluteFilePath())
        mOutputDir = std::make_unique<QTemporaryDir>(transcodeDir + QStringLiteral("/run-XXXXXX"));
    return mOutputDir->isValid() ? mOutputDir->path() : QString();
}

bool FileSendWorker::isVideoFile(const QString &path)
{
    return hasExtensionFrom(path, kVideoExtensions);
}

bool FileSendWorker::isImageFile(const QString &path)
{
    return hasExtensionFrom(path, kImageExtensions);
}

QString FileSendWorker::transcodeToValidFile(const QString &path, QString resolution, bool *ok)
{
    if (resolution.isEmpty())
        resolution = kDefaultResolution;

    const QString workDir = TranscodeLocation::directory();
    const QString transcodeDir = workDir + QStringLiteral("/transcode");
    // Neither place can be made: the file fails, and nothing may be written
    // elsewhere in its stead.
    const QString outputDir = !workDir.isEmpty() && QDir().mkpath(transcodeDir)
                                  ? outputDirectory(transcodeDir)
                                  : QString();
    const bool haveDirs = !outputDir.isEmpty();
    if (!haveDirs)
        qDebug().noquote().nospace() << "transcode directory cannot be created: " << transcodeDir;
    const QString newFileName = withLowerExtension(fileNameOf(path));
    qDebug().noquote().nospace() << "11111newFileName: " << newFileName;

    // The working copy gets a unique name of its own, so that a file already
    // in the application directory (even the chosen file itself) is never
    // transcoded from, overwritten or removed. The lower-case extension is
    // kept last because it decides the transcoder's arguments.
    const int dot = extensionStart(newFileName);
    const QString stem = dot < 0 ? newFileName : newFileName.left(dot);
    const QString extension = dot < 0 ? QString() : newFileName.mid(dot);
    QTemporaryFile workingCopy(workDir + QLatin1Char('/') + stem + QStringLiteral(".XXXXXX") +
                               extension);
    const bool opened = haveDirs && workingCopy.open();
    const QString workingPath =
        opened ? workingCopy.fileName() : workDir + QLatin1Char('/') + newFileName;
    qDebug().noquote().nospace() << "22222newFileName: " << workingPath;
    // A copy that stopped short would be transcoded into a cut video.
    const bool haveCopy = opened && copyInto(path, workingCopy);
    if (opened && !haveCopy)
        qDebug().noquote().nospace() << "working copy not made of " << path;
    if (opened)
        workingCopy.close();

    const QString outputPath =
        (haveDirs ? outputDir : transcodeDir) + QLatin1Char('/') + stem + QStringLiteral(".mp4");
    // An older output left in place would be sent for this file.
    const bool outputCleared =
        haveDirs && (!QFileInfo::exists(outputPath) || QFile::remove(outputPath));

    const QString script = transcodeScript();
    const QStringList args = transcodeArguments(workingPath, resolution, outputPath);
    qDebug().noquote() << "transcode commad" << script << args.join(QLatin1Char(' '));

    bool transcoded = false;
    if (haveCopy && outputCleared) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(script, args);
        if (process.waitForStarted(-1)) {
            // Polled so that a stop request at exit does not wait for a long
            // transcode to end.
            while (!process.waitForFinished(kTranscoderPollMs)) {
                if (process.state() == QProcess::NotRunning)
                    break;
                if (interruptionRequested()) {
                    process.kill();
                    process.waitForFinished(-1);
                    break;
                }
            }
            transcoded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        }
    }
    if (!transcoded) {
        // What a failed run wrote is no video the device can play.
        if (outputCleared)
            QFile::remove(outputPath);
        emit fileSendProgress(workingPath, 100, UploadResult::TranscodeFailed);
    }
    if (ok)
        *ok = transcoded;

    // workingCopy removes only the file it created when it goes out of scope.
    return outputPath;
}

int FileSendWorker::sendFiles(QStringList fileNames, QString ipAddr, DeviceInfo info)
{
    qDebug().noquote().nospace() << "sendFiles resolution: " << info.resolustion();
    SocketManager *link = SocketManager::getInstance();
    // Each file's own send finds the connection missing and reports it.
    if (link->connectToFilePort(ipAddr, SocketManager::kFilePort) != FilePortResult::Opening)
        qDebug() << "no device address, the files cannot be sent";

    const quint64 batch = ++mBatchesRun;
    mRunningStopped = false;
    for (int i = 0; i < fileNames.size(); ++i) {
        const QString &path = fileNames.at(i);
        // A stop request (program exit) ends the batch between files.
        if (interruptionRequested())
            break;
        // So does a connection to another device: the rest were for this one.
        if (runningBatchStopped(batch)) {
            qDebug() << "batch stopped: connected to another device," << fileNames.size() - i
                     << "files not sent";
            emit batchStopped(ipAddr, int(fileNames.size() - i));
            break;
        }
        qDebug().noquote() << "Tesk: add playfile" << path;

        QString toSend = path;
        bool transcoded = true;
        if (isVideoFile(path) || isImageFile(path)) {
            emit fileSendProgress(path, 10, UploadResult::UnderWay);
            toSend = transcodeToValidFile(path, info.resolustion(), &transcoded);
            if (interruptionRequested()) {
                emit fileSendProgress(path, 100, UploadResult::NotSent);
                break;
            }
        }

        // A directory would announce a size and then send no content. The
        // transfer counts a file sent only when all of it went out.
        int result = UploadResult::NotSent;
        if (transcoded && QFileInfo(toSend).isFile()) {
            QFile file(toSend);
            result = link->sendFileToHost(file) == TransferResult::Sent ? UploadResult::Sent
                                                                        : UploadResult::NotSent;
        }
        // The page that asked for it shows another device by now.
        if (!runningBatchStopped(batch))
            emit fileSendProgress(path, 100, result);
    }
    mRunningStopped = false;
    return 0;
}

bool FileSendWorker::runningBatchStopped(quint64 batch)
{
    mRunningStopped = mRunningStopped || batch <= mStopUpTo.load();
    return mRunningStopped;
}
