/*
 * Wraps the fleet database for the Displays page. open() creates the FleetDatabase once and keeps
 * it only if it opened; every other call first checks mOpen and otherwise returns kNotOpen.
 * Inventory calls convert between the page's DisplayEntry, whose tags are "key=value" texts, and
 * DeviceRecord, whose tags are a key/value map. Journal calls turn JournalEntry rows into Change
 * values. Each call builds a fresh Inventory or Journal over the same database and returns the
 * failing reason as text, or "" on success.
 */
#include "displaysstore.h"

#include "devicelistfile.h"
#include "devicerecord.h"
#include "devicetag.h"
#include "fleetdatabase.h"
#include "inventory.h"
#include "journal.h"
#include "journalentry.h"

#include <QMap>
#include <QVector>

#include <algorithm>

namespace {

DisplayEntry toEntry(const DeviceRecord &r)
{
    DisplayEntry e;
    e.address = r.address;
    // An empty mode is shown as "net". The tags come out in the map's key order, so {zone: "b",
    // floor: "2"} gives "floor=2", "zone=b".
    e.mode = r.mode.isEmpty() ? QStringLiteral("net") : r.mode;
    e.model = r.model;
    e.name = r.name;
    e.note = r.note;
    for (auto it = r.tags.constBegin(); it != r.tags.constEnd(); ++it)
        e.tags << it.key() + QLatin1Char('=') + it.value();
    return e;
}

// Stops at the first text DeviceTag::parse rejects and returns its reason; tags parsed before it
// stay in the map. A repeated key keeps its last value, because insert replaces.
QString parseTags(const QStringList &texts, QMap<QString, QString> &tags)
{
    for (const QString &text : texts) {
        DeviceTag tag;
        const QString error = DeviceTag::parse(text, tag);
        if (!error.isEmpty())
            return error;
        tags.insert(tag.key, tag.value);
    }
    return QString();
}

DisplaysStore::Change toChange(const JournalEntry &e)
{
    DisplaysStore::Change c;
    c.id = e.id;
    c.time = e.time;
    c.user = e.user;
    c.program = e.program;
    c.device = e.device;
    c.name = e.name;
    c.command = e.command;
    c.result = e.result;
    c.reason = e.reason;
    c.before = e.before;
    c.after = e.after;
    return c;
}

const QString kNotOpen = QStringLiteral("the fleet database is not open: the journal is off");

} // namespace

DisplaysStore::DisplaysStore(const QString &path) : mPath(path.isEmpty() ? defaultPath() : path) {}

DisplaysStore::~DisplaysStore() = default;

QString DisplaysStore::defaultPath()
{
    return FleetDatabase::defaultPath();
}

QString DisplaysStore::open()
{
    // A second call on an open store returns "" without reopening.
    if (mOpen)
        return QString();
    mDb = std::make_unique<FleetDatabase>(mPath);
    const StoreResult r = mDb->open();
    mOpen = r.ok();
    if (!mOpen)
        mDb.reset();
    return r.reason;
}

bool DisplaysStore::isOpen() const
{
    return mOpen;
}

QString DisplaysStore::list(QList<DisplayEntry> &entries) const
{
    entries.clear();
    if (!mOpen)
        return kNotOpen;
    QVector<DeviceRecord> records;
    const InventoryResult r = Inventory(*mDb).list(records);
    // Whatever records the listing gave are converted even when it also reports a reason.
    for (const DeviceRecord &record : qAsConst(records))
        entries << toEntry(record);
    return r.reason;
}

QString DisplaysStore::add(const QList<DisplayEntry> &entries)
{
    if (!mOpen)
        return kNotOpen;
    QVector<DeviceRecord> records;
    for (const DisplayEntry &e : entries) {
        DeviceRecord r;
        r.address = e.address;
        r.mode = e.mode;
        r.model = e.model;
        r.name = e.name;
        r.note = e.note;
        // One bad tag on any entry fails the whole call before addAll, so nothing is added.
        const QString error = parseTags(e.tags, r.tags);
        if (!error.isEmpty())
            return error;
        records << r;
    }
    return Inventory(*mDb).addAll(records).reason;
}

QString DisplaysStore::remove(const QStringList &addresses)
{
    if (!mOpen)
        return kNotOpen;
    Inventory inventory(*mDb);
    // Removes one address at a time and stops at the first failure; addresses removed before it
    // stay removed.
    for (const QString &address : addresses) {
        const InventoryResult r = inventory.remove(address);
        if (!r.ok())
            return r.reason;
    }
    return QString();
}

QString DisplaysStore::setTags(const QString &address, const QStringList &texts)
{
    if (!mOpen)
        return kNotOpen;
    QMap<QString, QString> wanted;
    // All tags are parsed before the database is touched, so a bad text changes nothing.
    const QString error = parseTags(texts, wanted);
    if (!error.isEmpty())
        return error;
    Inventory inventory(*mDb);
    DeviceRecord record;
    InventoryResult r = inventory.find(address, record);
    if (!r.ok())
        return r.reason;
    QStringList gone;
    // Example: stored {floor: 2, zone: a} and wanted "zone=b" give gone = [floor], then tag({zone:
    // b}). Kept keys are tagged again, so their values can change. If tag fails after untag, the
    // untag stays done. An empty list only untags.
    for (auto it = record.tags.constBegin(); it != record.tags.constEnd(); ++it) {
        if (!wanted.contains(it.key()))
            gone << it.key();
    }
    if (!gone.isEmpty() && !(r = inventory.untag(address, gone)).ok())
        return r.reason;
    if (!wanted.isEmpty() && !(r = inventory.tag(address, wanted)).ok())
        return r.reason;
    return QString();
}

QString DisplaysStore::importFile(const QString &path)
{
    if (!mOpen)
        return kNotOpen;
    QVector<DeviceRecord> records;
    const QString error = DeviceListFile::read(path, records);
    // A file that cannot be read returns its reason before the database is used.
    if (!error.isEmpty())
        return error;
    return Inventory(*mDb).addAll(records).reason;
}

QString DisplaysStore::setReportedName(const QString &address, const QString &name)
{
    if (!mOpen)
        return kNotOpen;
    return Inventory(*mDb).setReportedName(address, name).reason;
}

QString DisplaysStore::changes(const QStringList &devices, int limit, QList<Change> &out) const
{
    out.clear();
    if (!mOpen)
        return kNotOpen;
    // No devices means no rows and "", without asking the journal.
    if (devices.isEmpty())
        return QString();
    QVector<JournalEntry> entries;
    const StoreResult r = Journal(*mDb).newest(devices, limit, entries);
    for (const JournalEntry &entry : qAsConst(entries))
        out << toChange(entry);
    return r.reason;
}

QString DisplaysStore::lastChanges(const QStringList &devices, QHash<QString, QString> &texts) const
{
    texts.clear();
    if (!mOpen)
        return kNotOpen;
    Journal journal(*mDb);
    for (const QString &device : devices) {
        std::optional<JournalEntry> entry;
        const StoreResult r = journal.lastChange(device, QString(), entry);
        // One failed lookup ends the loop with its reason, and texts keeps the devices done before
        // it. A device with no journal row gets no entry.
        if (!r.ok())
            return r.reason;
        if (entry)
            texts.insert(device, changeText(toChange(*entry)));
    }
    return QString();
}

QString DisplaysStore::record(const QJsonObject &result)
{
    if (!mOpen)
        return kNotOpen;
    // The result becomes one journal row, marked with JournalEntry::kWindow.
    QVector<JournalEntry> rows{
        JournalEntry::fromResult(result, QString::fromLatin1(JournalEntry::kWindow))};
    return Journal(*mDb).append(rows).reason;
}

QString DisplaysStore::changeText(const Change &c)
{
    // Example: command "use", result "ok" and reason "timeout" give "<local yyyy-MM-dd HH:mm> use:
    // ok (timeout)". With no reason, the parentheses are left off.
    const QString when = c.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QString text = QStringLiteral("%1 %2: %3").arg(when, c.command, c.result);
    if (!c.reason.isEmpty())
        text += QStringLiteral(" (%1)").arg(c.reason);
    return text;
}
