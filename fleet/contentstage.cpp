#include "contentstage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const char *const ContentStage::kOwnerFile = ".owner";

namespace {

QString stageParent(const QString &cacheDirectory)
{
    if (!QDir().mkpath(cacheDirectory))
        return QDir::tempPath();
    ContentStage::removeAbandoned(cacheDirectory);
    return cacheDirectory;
}

// Whether a stage folder's run has ended: its owner file is there and no
// process holds its lock. The kernel drops the lock with its holder, however
// that ended.
bool ownerGone(const QString &folder, bool *hasOwnerFile)
{
    const QByteArray owner =
        QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(ContentStage::kOwnerFile));
    const int fd = ::open(owner.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    *hasOwnerFile = fd >= 0;
    if (fd < 0)
        return false;
    const bool gone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return gone;
}

} // namespace

ContentStage::ContentStage(const QString &cacheDirectory)
    : mCacheDirectory(cacheDirectory),
      mDir(stageParent(cacheDirectory) + QStringLiteral("/stage-XXXXXX"))
{
    if (!mDir.isValid())
        return;
    // Held for the object's life; not handed on to the workers.
    const QByteArray owner =
        QFile::encodeName(mDir.path() + QLatin1Char('/') + QLatin1String(kOwnerFile));
    mOwnerFd = ::open(owner.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mOwnerFd >= 0 && ::flock(mOwnerFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(mOwnerFd);
        mOwnerFd = -1;
    }
}

ContentStage::~ContentStage()
{
    // The folder goes first: once the lock is dropped another run may
    // remove it too, which is as good.
    mDir.remove();
    if (mOwnerFd >= 0)
        ::close(mOwnerFd);
}

int ContentStage::removeAbandoned(const QString &cacheDirectory)
{
    const QDateTime ownerlessBefore =
        QDateTime::currentDateTimeUtc().addSecs(-kOwnerlessAgeSeconds);
    const QFileInfoList folders =
        QDir(cacheDirectory)
            .entryInfoList({QStringLiteral("stage-*")},
                           QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QFileInfo &folder : folders) {
        // Only this user's runs are its to clean up.
        if (folder.ownerId() != ::getuid())
            continue;
        bool hasOwnerFile = false;
        const bool gone = ownerGone(folder.filePath(), &hasOwnerFile);
        if (!gone && (hasOwnerFile || folder.lastModified().toUTC() > ownerlessBefore))
            continue;
        if (QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

bool ContentStage::place(ContentEntry &entry, const QString &resolution)
{
    if (!entry.error.isEmpty())
        return false;
    if (QFileInfo(entry.path).fileName() == entry.sentAs)
        return true;
    const QString folder = mDir.path() + QLatin1Char('/') + resolution;
    const QString target = folder + QLatin1Char('/') + entry.sentAs;
    if (QFileInfo::exists(target)) {
        entry.path = target;
        return true;
    }
    // A hard link costs nothing and keeps the bytes when the entry goes; a
    // copy where the file system has none.
    const bool placed = mDir.isValid() && QDir().mkpath(folder) &&
                        (::link(QFile::encodeName(entry.path).constData(),
                                QFile::encodeName(target).constData()) == 0 ||
                         QFile::copy(entry.path, target));
    if (!placed) {
        entry.error = QStringLiteral("cannot stage %1 for sending").arg(entry.sentAs);
        return false;
    }
    entry.path = target;
    return true;
}
