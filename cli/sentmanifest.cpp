/*
 * The database is opened once, at construction; if that fails, the reason is kept and each query
 * checks mDb.isOpen() first. recorded() compares a manifest row's size and SHA-256 with the file's
 * own. record() gathers the sent files from all results into one batch for Manifest. lastFailed()
 * asks the journal for each device's last run of a command.
 */
#include "sentmanifest.h"

#include "journal.h"
#include "journalentry.h"
#include "manifest.h"

#include <QDateTime>
#include <QJsonArray>

SentManifest::SentManifest()
{
    const StoreResult opened = mDb.open();
    if (!opened.ok())
        mReason = opened.reason;
}

bool SentManifest::recorded(const QString &device, const QString &name, qint64 size,
                            const QByteArray &sha256) const
{
    if (!mDb.isOpen())
        return false;
    std::optional<ManifestEntry> entry;
    // A lookup that fails counts as nothing recorded: the file is sent.
    if (!Manifest(mDb).lookup(device, name, entry).ok() || !entry)
        return false;
    // The digest comparison ignores case, so upper-case hex matches a lower-case row.
    return entry->size == size &&
           entry->sha256.compare(QString::fromLatin1(sha256), Qt::CaseInsensitive) == 0;
}

QString SentManifest::record(const QList<QJsonObject> &results)
{
    QVector<ManifestEntry> entries;
    // Every entry written by one call carries the same UTC time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonObject &result : results) {
        if (result.value(QStringLiteral("check")).toBool())
            continue;
        for (const QJsonValue &value : result.value(QStringLiteral("files")).toArray()) {
            const QJsonObject file = value.toObject();
            if (file.value(QStringLiteral("result")).toString() != QLatin1String("sent"))
                continue;
            entries.append(ManifestEntry{result.value(QStringLiteral("device")).toString(),
                                         file.value(QStringLiteral("sent_as")).toString(),
                                         qint64(file.value(QStringLiteral("bytes")).toDouble()),
                                         file.value(QStringLiteral("sha256")).toString(), now});
        }
    }
    // When nothing was sent, record() succeeds even without a database.
    if (entries.isEmpty())
        return QString();
    if (!mDb.isOpen())
        return mReason;
    return Manifest(mDb).record(entries).reason;
}

QStringList SentManifest::lastFailed(const QStringList &devices, const QString &command,
                                     QString &error) const
{
    QStringList failed;
    if (!mDb.isOpen()) {
        error = mReason;
        return failed;
    }
    const Journal journal(mDb);
    for (const QString &device : devices) {
        std::optional<JournalEntry> last;
        const StoreResult read = journal.lastRun(device, command, last);
        if (!read.ok()) {
            error = read.reason;
            // One unreadable device ends the lookup with no devices at all, not a partial list.
            return {};
        }
        // A device with no journaled run of the command does not count as failed.
        if (last && last->result == QLatin1String(JournalEntry::kFailed))
            failed.append(device);
    }
    return failed;
}
