#include "transcodelocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString TranscodeLocation::directory()
{
    return directory(QCoreApplication::applicationDirPath());
}

QString TranscodeLocation::directory(const QString &appDir)
{
    const QFileInfo app(appDir);
    if (!appDir.isEmpty() && app.isDir() && app.isWritable())
        return appDir;

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Working copies are the user's own media: keep them from other users.
    // A directory that cannot be made shows up when the worker creates the
    // transcode directory inside it.
    if (!cache.isEmpty() && !QFileInfo::exists(cache) && QDir().mkpath(cache))
        QFile::setPermissions(cache, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return cache;
}
