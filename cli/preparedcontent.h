#pragma once

#include "clirequest.h"
#include "contentcache.h"
#include "contententry.h"
#include "contentstage.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// The files a run sends, made ready once in the parent before any worker
// starts: converted per panel size through the content cache, then handed
// to each worker as JSON with the manifest's word on each file.
class PreparedContent final
{
public:
    // Whether the manifest records the entry's content under its name for
    // `device`.
    using Recorded = std::function<bool(const QString &device, const ContentEntry &entry)>;

    explicit PreparedContent(const CliRequest &request);
    Q_DISABLE_COPY(PreparedContent)

    // The local files of the command (none for most commands).
    static QStringList sources(const CliRequest &request);

    // Empty when every file is ready; otherwise why not.
    QString prepare(const QStringList &resolutions);
    // The worker's --prepared value for a device with that panel size.
    QString forDevice(const QString &device, const QString &resolution,
                      const Recorded &recorded) const;
    int conversions() const { return mCache.conversions(); }

    // What a worker reads back from forDevice's JSON.
    struct File
    {
        ContentEntry entry;
        bool recorded = false;
    };
    static QList<File> read(const QString &json);

private:
    const CliRequest &mRequest;
    ContentCache mCache;
    ContentStage mStage;
    QMap<QString, QList<ContentEntry>> mEntries;
};
