#include "contentcache.h"

#include "filesendworker.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace {

const QString kEntrySuffix = QStringLiteral(".mp4");
const QString kHashSuffix = QStringLiteral(".sha256");
const QString kDefaultResolution = QStringLiteral("512x512");
// Written into the key: a change of the flags or of this layout must not
// find entries made under the old ones.
const QByteArray kLayoutVersion = QByteArrayLiteral("orvane-content-1");

bool needsConversion(const QString &path)
{
    return FileSendWorker::isVideoFile(path) || FileSendWorker::isImageFile(path);
}

// The name the device stores a converted file under: the source's name with
// its extension replaced by ".mp4", as the window's upload names it.
QString convertedName(const QString &source)
{
    const QString name = QFileInfo(source).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'), -2);
    return (dot < 0 ? name : name.left(dot)) + kEntrySuffix;
}

QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'), -2);
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

void touch(const QString &path)
{
    QFile file(path);
    // A failed touch only makes the entry look older than it is.
    if (file.open(QIODevice::ReadOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

QByteArray readHash(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

bool writeAtomically(const QString &path, const QByteArray &content)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(content) != content.size() || !file.flush())
        return false;
    file.setAutoRemove(false);
    file.close();
    // A stale file that cannot be removed makes the rename below fail.
    QFile::remove(path);
    if (QFile::rename(file.fileName(), path))
        return true;
    QFile::remove(file.fileName());
    return false;
}

} // namespace

ContentCache::ContentCache(const QString &directory, qint64 maxBytes)
    : mDirectory(directory), mMaxBytes(maxBytes)
{
}

QString ContentCache::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/orvane/content");
}

qint64 ContentCache::maxBytesFromEnvironment()
{
    QString text = QProcessEnvironment::systemEnvironment()
                       .value(QStringLiteral("ORVANE_CACHE_MAX"))
                       .trimmed()
                       .toUpper();
    if (text.isEmpty())
        return kDefaultMaxBytes;
    qint64 unit = 1;
    const QString suffixes = QStringLiteral("KMG");
    const int at = suffixes.indexOf(text.right(1));
    if (at >= 0) {
        unit = 1LL << (10 * (at + 1));
        text.chop(1);
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > (1LL << 62) / unit)
        return -1;
    return value * unit;
}

QStringList ContentCache::deterministicFlags()
{
    // No time stamps, encoder versions or source metadata in the container,
    // and one encoder thread: with more, x264's rate control gives other
    // bytes from run to run.
    return {QStringLiteral("-fflags"),       QStringLiteral("+bitexact"),
            QStringLiteral("-flags:v"),      QStringLiteral("+bitexact"),
            QStringLiteral("-flags:a"),      QStringLiteral("+bitexact"),
            QStringLiteral("-map_metadata"), QStringLiteral("-1"),
            QStringLiteral("-threads"),      QStringLiteral("1")};
}

QByteArray ContentCache::fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

QByteArray ContentCache::key(const QByteArray &sourceHash, const QString &resolution,
                             const QString &source) const
{
    // The arguments with placeholders for the paths: the kind of source
    // (video, GIF, still) and every panel argument are part of the key.
    QStringList args = FileSendWorker::transcodeArguments(
        QStringLiteral("input") + extensionOf(source), resolution, QStringLiteral("output"));
    args.insert(args.size() - 1, deterministicFlags().join(QLatin1Char(' ')));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(kLayoutVersion);
    hash.addData("\n" + sourceHash);
    hash.addData("\n" + resolution.toUtf8());
    hash.addData("\n" + args.join(QChar(0x1f)).toUtf8());
    return hash.result().toHex();
}

bool ContentCache::convert(const QString &source, const QString &resolution, const QString &output,
                           QString &error)
{
    QTemporaryFile target(mDirectory + QStringLiteral("/convert-XXXXXX") + kEntrySuffix);
    if (!target.open()) {
        error = QStringLiteral("cannot write in the cache %1").arg(mDirectory);
        return false;
    }
    target.close();
    QStringList args = FileSendWorker::transcodeArguments(source, resolution, target.fileName());
    const QStringList flags = deterministicFlags();
    for (int i = 0; i < flags.size(); ++i)
        args.insert(args.size() - 1, flags.at(i));

    QProcess process;
    // The transcoder's chatter is no use to the caller; its status is.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(FileSendWorker::transcodeScript(), args);
    {
        QMutexLocker locker(&mMutex);
        ++mConversions;
    }
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("cannot convert %1 (ffmpeg failed)").arg(source);
        return false;
    }
    // An old entry that cannot be removed makes the rename below fail.
    QFile::remove(output);
    if (!QFile::rename(target.fileName(), output)) {
        error = QStringLiteral("cannot store the converted %1 in the cache").arg(source);
        return false;
    }
    target.setAutoRemove(false);
    return true;
}

ContentEntry ContentCache::prepare(const QString &source, const QString &resolutionText)
{
    ContentEntry entry;
    entry.source = source;
    const QByteArray sourceHash = fileSha256(source);
    if (sourceHash.isEmpty()) {
        entry.error = QStringLiteral("cannot read %1").arg(source);
        return entry;
    }
    if (!needsConversion(source)) {
        entry.path = source;
        entry.sentAs = QFileInfo(source).fileName();
        entry.size = QFileInfo(source).size();
        entry.sha256 = sourceHash;
        return entry;
    }

    const QString resolution = resolutionText.isEmpty() ? kDefaultResolution : resolutionText;
    if (!QDir().mkpath(mDirectory)) {
        entry.error = QStringLiteral("cannot make the cache %1").arg(mDirectory);
        return entry;
    }
    const QString base =
        mDirectory + QLatin1Char('/') + QString::fromLatin1(key(sourceHash, resolution, source));
    // Several runs at once convert each key once; a holder that died is
    // noticed by its process id.
    QLockFile lock(base + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock()) {
        entry.error = QStringLiteral("cannot lock the cache %1").arg(mDirectory);
        return entry;
    }
    const QString path = base + kEntrySuffix;
    QByteArray hash = readHash(base + kHashSuffix);
    if (hash.isEmpty() || fileSha256(path) != hash) {
        QString error;
        if (!convert(source, resolution, path, error)) {
            entry.error = error;
            return entry;
        }
        hash = fileSha256(path);
        if (hash.isEmpty() || !writeAtomically(base + kHashSuffix, hash + '\n')) {
            entry.error = QStringLiteral("cannot record the converted %1 in the cache").arg(source);
            return entry;
        }
        entry.converted = true;
    } else {
        touch(path);
    }
    {
        QMutexLocker locker(&mMutex);
        mUsed.insert(QFileInfo(path).fileName());
    }
    entry.path = path;
    entry.sentAs = convertedName(source);
    entry.size = QFileInfo(path).size();
    entry.sha256 = hash;
    return entry;
}

int ContentCache::conversions() const
{
    QMutexLocker locker(&mMutex);
    return mConversions;
}

void ContentCache::trim()
{
    if (mMaxBytes < 0)
        return;
    QMutexLocker locker(&mMutex);
    QLockFile lock(mDirectory + QStringLiteral("/.trim.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock())
        return; // another run is trimming
    QFileInfoList entries =
        QDir(mDirectory)
            .entryInfoList({QLatin1Char('*') + kEntrySuffix}, QDir::Files | QDir::NoDotAndDotDot);
    qint64 total = 0;
    for (const QFileInfo &entry : qAsConst(entries))
        total += entry.size();
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo &entry : qAsConst(entries)) {
        if (total <= mMaxBytes)
            break;
        if (mUsed.contains(entry.fileName()) ||
            entry.fileName().startsWith(QLatin1String("convert-")))
            continue;
        const QString base = entry.filePath().chopped(kEntrySuffix.size());
        // An entry being converted or checked by another run stays.
        QLockFile busy(base + QStringLiteral(".lock"));
        busy.setStaleLockTime(0);
        if (!busy.tryLock())
            continue;
        if (QFile::remove(entry.filePath())) {
            total -= entry.size();
            // A hash left without its entry is never read: prepare() checks
            // the entry's bytes against it.
            QFile::remove(base + kHashSuffix);
        }
    }
}
