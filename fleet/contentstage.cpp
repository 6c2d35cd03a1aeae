#include "contentstage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

ContentStage::ContentStage(const QString &cacheDirectory)
    : mCacheDirectory(cacheDirectory),
      mDir((QDir().mkpath(cacheDirectory) ? cacheDirectory : QDir::tempPath()) +
           QStringLiteral("/stage-XXXXXX"))
{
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
