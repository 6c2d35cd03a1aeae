/*
 * Serves the inventory, journal and password commands, and search --add, from the fleet database
 * in this process. Results go to standard output as lines or compact JSON, reasons to standard
 * error after "orvane-cli: ". run dispatches by command name and sends every command other than
 * password and journal to inventory. Each handler opens its own FleetDatabase and returns 0, or 1
 * through fail; the at() reads rely on the argument counts FleetOptions checked.
 */
#include "fleetcommands.h"

#include "deviceitem.h"
#include "devicelistfile.h"
#include "fleetdatabase.h"
#include "fleetselection.h"
#include "fleettext.h"
#include "inventory.h"
#include "journal.h"
#include "passwordcommands.h"

#include <QJsonDocument>

#include <cstdio>

namespace {

void printLine(FILE *stream, const QString &text)
{
    // UTF-8 bytes with one newline added.
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

int fail(const QString &reason)
{
    printLine(stderr, QStringLiteral("orvane-cli: ") + reason);
    return 1;
}

void printJson(const QJsonObject &object)
{
    printLine(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace

int FleetCommands::run(CliRequest &request)
{
    if (request.command == QLatin1String("password"))
        return password(request);
    if (request.command == QLatin1String("journal"))
        return journal(request);
    return inventory(request);
}

int FleetCommands::inventory(const CliRequest &r)
{
    FleetDatabase db;
    const StoreResult opened = db.open();
    if (!opened.ok())
        return fail(opened.reason);
    Inventory inventory(db);
    // value(1) gives an empty address for list and export, which take none.
    const QString what = r.arguments.at(0);
    const QString address = r.arguments.value(1);
    InventoryResult result;
    if (what == QLatin1String("add")) {
        DeviceRecord record;
        record.address = address;
        record.model = r.model;
        record.mode = r.inventoryMode;
        record.tags = r.tags;
        record.note = r.note;
        result = inventory.add(record);
        // The record is read back after adding, so the printed line shows what the inventory
        // stored rather than only the fields given.
        if (result.ok())
            result = inventory.find(address, record);
        if (result.ok())
            printLine(stdout, FleetText::recordLine(record));
    } else if (what == QLatin1String("remove")) {
        result = inventory.remove(address);
    } else if (what == QLatin1String("tag")) {
        result = inventory.tag(address, r.tags);
    } else if (what == QLatin1String("untag")) {
        // Keys start at the third argument: "untag ADDRESS k1 k2" passes k1 and k2; tag instead
        // uses the r.tags checkInventory filled.
        result = inventory.untag(address, r.arguments.mid(2));
    } else if (what == QLatin1String("import")) {
        QVector<DeviceRecord> records;
        const QString error = DeviceListFile::read(address, records);
        if (!error.isEmpty())
            return fail(error);
        result = inventory.addAll(records);
        if (result.ok())
            printLine(stdout, QStringLiteral("%1 devices imported").arg(records.size()));
    } else {
        // Only list and export reach here, as checkInventory allows no other subcommand.
        QVector<DeviceRecord> records;
        result = inventory.list(records);
        // A selection narrows the list; the inventory's order is kept.
        if (!r.devices.isEmpty() || r.selection.usesInventory()) {
            DeviceSelection selection = r.selection;
            selection.devices = r.devices;
            // Example: inventory order A, B, C with C and A chosen prints A, then C.
            const QStringList chosen = selection.resolve(records);
            QVector<DeviceRecord> kept;
            for (const DeviceRecord &record : qAsConst(records)) {
                if (chosen.contains(record.address))
                    kept.append(record);
            }
            records = kept;
        }
        for (const DeviceRecord &record : qAsConst(records)) {
            // --json wins over export; export writes each record through DeviceListFile with
            // fputs, adding no newline of its own.
            if (r.json)
                printJson(record.toJson());
            else if (what == QLatin1String("export"))
                std::fputs(DeviceListFile::write({record}).toUtf8().constData(), stdout);
            else
                printLine(stdout, FleetText::recordLine(record));
        }
    }
    // A failed list prints no records but still reports its reason.
    return result.ok() ? 0 : fail(result.reason);
}

int FleetCommands::journal(CliRequest &r)
{
    // A selection that matches nothing exits 2, apart from 1 for a store failure; r.devices is
    // read after resolve, which gets the request by reference.
    if (!r.devices.isEmpty() || r.selection.usesInventory()) {
        QString message;
        const FleetSelection::Outcome selected = FleetSelection::resolve(r, message);
        if (selected == FleetSelection::Outcome::NothingSelected) {
            printLine(stderr, QStringLiteral("orvane-cli: ") + message);
            return 2;
        }
        if (selected == FleetSelection::Outcome::StoreFailed)
            return fail(message);
    }
    FleetDatabase db;
    const StoreResult opened = db.open();
    if (!opened.ok())
        return fail(opened.reason);
    QVector<JournalEntry> rows;
    const StoreResult read = Journal(db).read(r.devices, r.since, rows);
    if (!read.ok())
        return fail(read.reason);
    for (const JournalEntry &e : qAsConst(rows)) {
        if (r.json) {
            printJson(e.toJson());
            continue;
        }
        printLine(stdout, FleetText::journalLine(e));
    }
    return 0;
}

int FleetCommands::password(const CliRequest &r)
{
    const QString address = r.arguments.at(1);
    // Any first argument other than "set" forgets; checkLocal lets through only set and forget.
    const QString error = r.arguments.at(0) == QLatin1String("set")
                              ? PasswordCommands::set(address)
                              : PasswordCommands::forget(address);
    return error.isEmpty() ? 0 : fail(error);
}

int FleetCommands::addFound(const QList<DeviceItem> &found)
{
    FleetDatabase db;
    const StoreResult opened = db.open();
    if (!opened.ok())
        return fail(opened.reason);
    QVector<DeviceRecord> records;
    // Only address and name are filled; other fields keep the DeviceRecord defaults.
    for (const DeviceItem &item : found) {
        DeviceRecord record;
        record.address = item.address;
        record.name = item.name;
        records.append(record);
    }
    const InventoryResult added = Inventory(db).addAll(records);
    return added.ok() ? 0 : fail(added.reason);
}
