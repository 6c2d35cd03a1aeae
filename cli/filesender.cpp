/*
 * Prepares and sends files to one device over its file port. prepare converts videos and pictures
 * with FileSendWorker under a lock file shared by workers, copies the result into the current
 * directory, and records the name and size the device will see. send opens the file connection on
 * its first call, relays SocketManager's progress to WorkerChannel while sendFileToHost runs, and
 * maps its result to a reason. send does not look at file.error, so its caller must.
 */
#include "filesender.h"

#include "linkresult.h"
#include "socketmanager.h"
#include "transcodelocation.h"
#include "workerchannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

constexpr int kFilePort = 8002;

} // namespace

FileSender::FileSender(const QString &address, const DeviceInfo &info)
    : mAddress(address), mInfo(info)
{
}

PreparedFile FileSender::prepare(const QString &path)
{
    PreparedFile file;
    file.source = path;
    file.path = path;
    // Other files go as they are, with path left as the source.
    if (FileSendWorker::isVideoFile(path) || FileSendWorker::isImageFile(path)) {
        WorkerChannel::progress(QFileInfo(path).fileName(), QStringLiteral("converting"));
        // Workers for other devices convert the same file to the same output
        // at the same time; one at a time, and each sends its own copy.
        QLockFile lock(TranscodeLocation::directory() + QStringLiteral("/orvane-cli.lock"));
        // A live holder keeps it however long its conversion takes; one
        // that died is noticed by its process id.
        lock.setStaleLockTime(0);
        bool converted = false;
        QString output;
        // When the lock cannot be taken, output stays empty and converted false, so the file gets
        // the conversion error.
        if (lock.lock())
            output = mWorker.transcodeToValidFile(path, mInfo.resolustion(), &converted);
        // The copy takes the converted file's name, so sentAs is that name, not the source's;
        // QFile::copy does not overwrite, so a file of that name already here makes the conversion
        // count as failed.
        file.path = QDir::current().filePath(QFileInfo(output).fileName());
        if (!converted || !QFile::copy(output, file.path))
            file.error = QStringLiteral("cannot convert %1 (ffmpeg failed)").arg(path);
    }
    const QFileInfo info(file.path);
    file.sentAs = info.fileName();
    file.size = info.size();
    // A conversion error is kept rather than replaced by this one.
    if (file.error.isEmpty() && !info.isFile())
        file.error = QStringLiteral("no such file: ") + file.path;
    return file;
}

QString FileSender::send(const PreparedFile &file)
{
    SocketManager *link = SocketManager::getInstance();
    // The connection is opened once per sender and reused for later files.
    if (!mConnectionOpened) {
        link->connectToFilePort(mAddress, kFilePort);
        mConnectionOpened = true;
    }
    QFile content(file.path);
    const qint64 size = content.size();
    const auto progress =
        connect(link, &SocketManager::fileSendProgress, this,
                [&file, size](const QString &, int percent, int state) {
                    if (state == TransferProgress::Running)
                        WorkerChannel::progress(file.sentAs, QStringLiteral("sending"), percent,
                                                size * percent / 100);
                });
    const int ret = link->sendFileToHost(content);
    disconnect(progress);
    // Running reports can stop short of 100, so success sends a last full report.
    if (ret == TransferResult::Sent)
        WorkerChannel::progress(file.sentAs, QStringLiteral("sending"), 100, size);
    switch (ret) {
    case TransferResult::Sent:
        return QString();
    case TransferResult::DeviceRefused:
        return QStringLiteral("the device refused %1").arg(file.sentAs);
    // Every other result, unknown values included, is reported as a lost connection.
    default:
        return QStringLiteral("the transfer of %1 failed (connection lost)").arg(file.sentAs);
    }
}
