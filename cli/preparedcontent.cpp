/*
 * Prepares a run's local files once in the parent. prepare converts every source file for every
 * distinct panel size in parallel through the content cache, stages each result, and keeps the
 * entries by panel size. forDevice turns one panel size's entries into compact JSON, adding a
 * per-device "recorded" flag from the caller's manifest check. read parses that JSON back in the
 * worker. prepare must finish before forDevice; a panel size it did not prepare yields an empty
 * array.
 */
#include "preparedcontent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

// mRequest keeps a reference, so the request must outlive this object. Cache and stage share the
// cache's default directory.
PreparedContent::PreparedContent(const CliRequest &request)
    : mRequest(request),
      mCache(ContentCache::defaultDirectory(), ContentCache::maxBytesFromEnvironment()),
      mStage(ContentCache::defaultDirectory())
{
}

// deploy gives its playlist entries' files in order, duplicates kept. upload gives its arguments
// as typed. Every other command has no sources, so main skips prepare.
QStringList PreparedContent::sources(const CliRequest &request)
{
    if (request.command == QLatin1String("deploy")) {
        QStringList files;
        for (const PlayListEntry &entry : request.entries)
            files.append(entry.file);
        return files;
    }
    if (request.command == QLatin1String("upload"))
        return request.arguments;
    return {};
}

QString PreparedContent::prepare(const QStringList &resolutionList)
{
    const QStringList files = sources(mRequest);
    QStringList resolutions = resolutionList;
    resolutions.removeDuplicates();
    // Every (file, panel size) converted at once, as many as there are
    // cores: the encoder itself runs on one thread for the same bytes.
    std::vector<ContentEntry> results(size_t(files.size() * resolutions.size()));
    // The post-increment hands each job index to exactly one thread, so no two threads write the
    // same slot and no locking is needed around results.
    std::atomic<int> next{0};
    const auto work = [&] {
        // With 3 files and 2 panel sizes, job 4 converts file 4 % 3 = 1 at panel size 4 / 3 = 1.
        // That is slot 1 * 3 + 1 = 4, where the loop below reads it back.
        for (int job = next++; job < int(results.size()); job = next++)
            results[size_t(job)] =
                mCache.prepare(files.at(job % files.size()), resolutions.at(job / files.size()));
    };
    std::vector<std::thread> threads;
    // There are never more threads than jobs. With no jobs, qBound still yields one thread, whose
    // loop ends at once.
    const int count = qBound(1, QThread::idealThreadCount(), int(results.size()));
    for (int i = 0; i < count; ++i)
        threads.emplace_back(work);
    for (std::thread &thread : threads)
        thread.join();

    for (int r = 0; r < resolutions.size(); ++r) {
        QList<ContentEntry> entries;
        for (int f = 0; f < files.size(); ++f) {
            ContentEntry entry = results[size_t(r * files.size() + f)];
            // The first failed entry ends prepare with its error. Panel sizes already finished
            // stay in mEntries.
            if (!entry.error.isEmpty() || !mStage.place(entry, resolutions.at(r)))
                return entry.error;
            entries.append(entry);
        }
        mEntries.insert(resolutions.at(r), entries);
    }
    // This run's entries are kept whatever the limit; older ones make room.
    mCache.trim();
    return QString();
}

// A null `recorded` marks every file as not recorded.
QString PreparedContent::forDevice(const QString &device, const QString &resolution,
                                   const Recorded &recorded) const
{
    QJsonArray files;
    for (const ContentEntry &entry : mEntries.value(resolution)) {
        files.append(QJsonObject{
            {QStringLiteral("file"), entry.source},
            {QStringLiteral("path"), entry.path},
            {QStringLiteral("sent_as"), entry.sentAs},
            {QStringLiteral("size"), double(entry.size)},
            {QStringLiteral("sha256"), QString::fromLatin1(entry.sha256)},
            {QStringLiteral("recorded"), recorded && recorded(device, entry)},
        });
    }
    return QString::fromUtf8(QJsonDocument(files).toJson(QJsonDocument::Compact));
}

// JSON that is not an array yields an empty list. A missing key gives an empty string, 0 or false.
QList<PreparedContent::File> PreparedContent::read(const QString &json)
{
    QList<File> files;
    for (const QJsonValue &value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject o = value.toObject();
        File file;
        file.entry.source = o.value(QStringLiteral("file")).toString();
        file.entry.path = o.value(QStringLiteral("path")).toString();
        file.entry.sentAs = o.value(QStringLiteral("sent_as")).toString();
        file.entry.size = qint64(o.value(QStringLiteral("size")).toDouble());
        file.entry.sha256 = o.value(QStringLiteral("sha256")).toString().toLatin1();
        file.recorded = o.value(QStringLiteral("recorded")).toBool();
        files.append(file);
    }
    return files;
}
