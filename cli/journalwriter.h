#pragma once

#include "clirequest.h"
#include "journalentry.h"
#include "storeresult.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <memory>

class FleetDatabase;

// Records in the journal, from this parent process, every device result of
// a command that changes devices (not --check runs), failures included; and
// remembers the names the devices reported in the inventory. Rows are
// written in batches: when enough are waiting, a second after the first
// waiting one, and at the end.
class JournalWriter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JournalWriter)

public:
    explicit JournalWriter(const CliRequest &request);
    ~JournalWriter() override;

    // True for the commands whose runs are journaled.
    static bool journals(const QString &command);
    // "window" when ORVANE_JOURNAL_PROGRAM=window (the window runs
    // orvane-cli so), otherwise "cli".
    static QString program();

    // Opens the database when the command is journaled. A database that is
    // refused (damaged, newer) ends the run before anything is sent; one
    // that cannot be written turns the journal off (`off()`).
    StoreResult open();
    bool off() const { return mOff; }

    void add(const QJsonObject &result);
    void flush();

private:
    bool mJournaled = false;
    bool mOff = false;
    QString mProgram;
    std::unique_ptr<FleetDatabase> mDb;
    QVector<JournalEntry> mPending;
    QMap<QString, QString> mNames;
    QTimer mTimer;
};
