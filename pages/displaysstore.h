#pragma once

#include "displayrow.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class FleetDatabase;
struct JournalEntry;

// The Displays page's way into the fleet database: the inventory it shows
// and edits, the journal it reads and the rows the window's pages write.
// Every call says why it failed ("" when it did not); without a database
// the page still polls nothing and says that the journal is off.
class DisplaysStore final
{
public:
    // One journal row as the page shows it.
    struct Change
    {
        qint64 id = 0;
        QDateTime time;
        QString user;
        QString program;
        QString device;
        QString name;
        QString command;
        QString result;
        QString reason;
        QJsonObject before;
        QJsonObject after;
    };

    // The default database unless `path` is given.
    explicit DisplaysStore(const QString &path = QString());
    ~DisplaysStore();
    DisplaysStore(const DisplaysStore &) = delete;
    DisplaysStore &operator=(const DisplaysStore &) = delete;

    static QString defaultPath();
    QString open();
    bool isOpen() const;
    QString path() const { return mPath; }

    QString list(QList<DisplayEntry> &entries) const;
    QString add(const QList<DisplayEntry> &entries);
    QString remove(const QStringList &addresses);
    // Makes `tags` the device's tags: those not in the list are removed.
    QString setTags(const QString &address, const QStringList &tags);
    QString importFile(const QString &path);
    QString setReportedName(const QString &address, const QString &name);

    // The rows of `devices`, newest first, at most `limit`.
    QString changes(const QStringList &devices, int limit, QList<Change> &out) const;
    // The newest row of each device, as a short text for the table.
    QString lastChanges(const QStringList &devices, QHash<QString, QString> &texts) const;
    // A change the window applied, from its result in the form orvane-cli
    // prints (device, name, command, ok, changed, error, diff).
    QString record(const QJsonObject &result);

    static QString changeText(const Change &change);

private:
    QString mPath;
    std::unique_ptr<FleetDatabase> mDb;
    bool mOpen = false;
};
