#pragma once

#include "contententry.h"

#include <QString>

// The files of one run under the names the devices store them by: a
// converted entry of the cache is linked (or copied) into a folder of this
// run, one per panel size, so that the transfer sends the right name and a
// cache trimmed by another run meanwhile cannot take the bytes away. Removed
// with the object; a run that was killed leaves its folder behind, and the
// next one removes it.
class ContentStage final
{
public:
    // The name of the file in a folder that its run holds locked for as
    // long as it lives.
    static const char *const kOwnerFile;
    // A folder without an owner file (a run that died while making it) is
    // left alone for this long.
    static constexpr qint64 kOwnerlessAgeSeconds = 24 * 60 * 60;

    explicit ContentStage(const QString &cacheDirectory);
    ~ContentStage();
    Q_DISABLE_COPY(ContentStage)

    // Removes the folders in `cacheDirectory` left by runs that ended
    // without removing theirs (killed): those whose owner file nobody holds.
    // Returns how many were removed.
    static int removeAbandoned(const QString &cacheDirectory);

    // The folder; empty when it could not be made.
    QString path() const { return mPath; }

    // Sets entry.path to the staged file; entries that were not converted
    // stay where they are. False (entry.error set) when it cannot be placed.
    bool place(ContentEntry &entry, const QString &resolution);

private:
    QString mCacheDirectory;
    QString mPath;
    int mOwnerFd = -1;
};
