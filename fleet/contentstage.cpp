#include "contentstage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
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

ContentStage::ContentStage(const QString &cacheDirectory) : mCacheDirectory(cacheDirectory)
{
    // Made under a hidden name, its owner file locked, then renamed: a
    // folder named stage-* always has its lock held while its run lives, so
    // another run's clean-up never takes a folder being made for one.
    const QString parent = stageParent(cacheDirectory);
    QByteArray made = QFile::encodeName(parent + QStringLiteral("/.stage-XXXXXX"));
    if (!::mkdtemp(made.data()))
        return;
    mPath = QFile::decodeName(made);
    // Held for the object's life; not handed on to the workers.
    const QByteArray owner = made + '/' + kOwnerFile;
    mOwnerFd = ::open(owner.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mOwnerFd < 0 || ::flock(mOwnerFd, LOCK_EX | LOCK_NB) != 0)
        return;
    const QString named = parent + QStringLiteral("/stage-") + mPath.section(QLatin1Char('-'), -1);
    // A folder of that name already there is not replaced (it has files).
    if (::rename(made.constData(), QFile::encodeName(named).constData()) == 0)
        mPath = named;
}

ContentStage::~ContentStage()
{
    // The folder goes first: once the lock is dropped another run may
    // remove it too, which is as good.
    if (!mPath.isEmpty())
        QDir(mPath).removeRecursively();
    if (mOwnerFd >= 0)
        ::close(mOwnerFd);
}

int ContentStage::removeAbandoned(const QString &cacheDirectory)
{
    const QDateTime ownerlessBefore =
        QDateTime::currentDateTimeUtc().addSecs(-kOwnerlessAgeSeconds);
    const QFileInfoList folders =
        QDir(cacheDirectory)
            .entryInfoList({QStringLiteral("stage-*"), QStringLiteral(".stage-*")},
                           QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QFileInfo &folder : folders) {
        // Only this user's runs are its to clean up.
        if (folder.ownerId() != ::getuid())
            continue;
        // A hidden one is being made, or its run died while making it: its
        // lock proves nothing, only its age does.
        const bool beingMade = folder.fileName().startsWith(QLatin1Char('.'));
        bool hasOwnerFile = false;
        const bool gone = !beingMade && ownerGone(folder.filePath(), &hasOwnerFile);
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
    const QString folder = mPath + QLatin1Char('/') + resolution;
    const QString target = folder + QLatin1Char('/') + entry.sentAs;
    if (QFileInfo::exists(target)) {
        entry.path = target;
        return true;
    }
    // A hard link costs nothing and keeps the bytes when the entry goes; a
    // copy where the file system has none.
    const bool placed = !mPath.isEmpty() && QDir().mkpath(folder) &&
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
