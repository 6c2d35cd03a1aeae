#pragma once

#include "contententry.h"

#include <QTemporaryDir>

// The files of one run under the names the devices store them by: a
// converted entry of the cache is linked (or copied) into a folder of this
// run, one per panel size, so that the transfer sends the right name and a
// cache trimmed by another run meanwhile cannot take the bytes away. Removed
// with the object.
class ContentStage final
{
public:
    explicit ContentStage(const QString &cacheDirectory);
    Q_DISABLE_COPY(ContentStage)

    // Sets entry.path to the staged file; entries that were not converted
    // stay where they are. False (entry.error set) when it cannot be placed.
    bool place(ContentEntry &entry, const QString &resolution);

private:
    QString mCacheDirectory;
    QTemporaryDir mDir;
};
