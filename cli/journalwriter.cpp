/*
 * Queues journal entries for commands that change devices and writes them to the fleet database in
 * batches, together with the device names the results reported. open must come before add for
 * anything to be stored, since flush does nothing without a database. add flushes at 64 rows or
 * starts the one-second timer, and the destructor flushes whatever remains.
 */
#include "journalwriter.h"

#include "fleetdatabase.h"
#include "inventory.h"
#include "journal.h"

#include <QProcessEnvironment>

#include <cstdio>

namespace {

// A full batch is written at once, without waiting for the timer.
constexpr int kBatchRows = 64;
constexpr int kBatchDelayMs = 1000;

void warn(const QString &text)
{
    std::fprintf(stderr, "orvane-cli: %s\n", text.toLocal8Bit().constData());
}

} // namespace

JournalWriter::JournalWriter(const CliRequest &request)
    : mJournaled(journals(request.command)), mProgram(program())
{
    mTimer.setSingleShot(true);
    mTimer.setInterval(kBatchDelayMs);
    connect(&mTimer, &QTimer::timeout, this, &JournalWriter::flush);
}

JournalWriter::~JournalWriter()
{
    flush();
}

// Only the listed commands are journaled; any other command, unknown ones included, gets false.
bool JournalWriter::journals(const QString &command)
{
    static const QStringList changing{
        QStringLiteral("deploy"),        QStringLiteral("upload"),
        QStringLiteral("use"),           QStringLiteral("set"),
        QStringLiteral("output"),        QStringLiteral("firmware"),
        QStringLiteral("delete-video"),  QStringLiteral("delete-playlist"),
        QStringLiteral("save-playlist"), QStringLiteral("play"),
        QStringLiteral("pause"),         QStringLiteral("next"),
        QStringLiteral("previous"),      QStringLiteral("revert")};
    return changing.contains(command);
}

QString JournalWriter::program()
{
    const bool window = QProcessEnvironment::systemEnvironment().value(
                            QStringLiteral("ORVANE_JOURNAL_PROGRAM")) == QLatin1String("window");
    return QString::fromLatin1(window ? JournalEntry::kWindow : JournalEntry::kCli);
}

StoreResult JournalWriter::open()
{
    if (!mJournaled)
        return {};
    mDb = std::make_unique<FleetDatabase>();
    const StoreResult result = mDb->open();
    if (result.ok())
        return result;
    mDb.reset();
    mOff = true;
    // Damaged or newer databases get no warning here; only other failures print that the journal
    // is off.
    if (result.code != StoreCode::Corrupt && result.code != StoreCode::NewerSchema)
        warn(QStringLiteral("the journal is off: %1").arg(result.reason));
    return result;
}

void JournalWriter::add(const QJsonObject &result)
{
    // Names are kept even on --check runs and with the journal off, but reach the inventory only
    // through flush with an open database.
    const QString name = result.value(QStringLiteral("name")).toString();
    if (!name.isEmpty())
        mNames.insert(result.value(QStringLiteral("device")).toString(), name);
    // A plan shows what would change; nothing was applied.
    if (!mJournaled || mOff || result.value(QStringLiteral("check")).toBool())
        return;
    mPending.append(JournalEntry::fromResult(result, mProgram));
    // The first pending row starts the single-shot timer, and later rows leave it running, so a
    // row waits about a second at most.
    if (mPending.size() >= kBatchRows)
        flush();
    else if (!mTimer.isActive())
        mTimer.start();
}

void JournalWriter::flush()
{
    // Stopping the timer keeps a flush by size or by the destructor from being followed by an
    // empty one.
    mTimer.stop();
    if (!mDb || (mPending.isEmpty() && mNames.isEmpty()))
        return;
    const StoreResult written = Journal(*mDb).append(mPending);
    // A failed append is warned about, but the rows are dropped all the same and never retried.
    if (!written.ok())
        warn(QStringLiteral("%1 journal rows not written: %2")
                 .arg(mPending.size())
                 .arg(written.reason));
    mPending.clear();
    Inventory inventory(*mDb);
    for (auto it = mNames.constBegin(); it != mNames.constEnd(); ++it) {
        // Devices outside the inventory are not added by being served.
        const InventoryResult named = inventory.setReportedName(it.key(), it.value());
        // Any code other than StoreFailed is passed over silently.
        if (named.code == InventoryCode::StoreFailed)
            warn(named.reason);
    }
    mNames.clear();
}
