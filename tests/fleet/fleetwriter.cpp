// Writes to a fleet database as fast as it can, one transaction per row, so
// that it contends with every other writer:
//   fleet-writer DATABASE WRITER COUNT
// appends COUNT journal rows (device "WRITER", name "1".."COUNT") and adds
// COUNT devices "WRITER-1".."WRITER-COUNT"; exits 0 when every write
// succeeded, else prints the first failure and exits 1.
#include "fleetdatabase.h"
#include "inventory.h"
#include "journal.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString writer = args.at(2);
    const int count = args.at(3).toInt();
    FleetDatabase db(args.at(1));
    StoreResult result = db.open();
    Journal journal(db);
    Inventory inventory(db);
    for (int i = 1; result.ok() && i <= count; ++i) {
        JournalEntry entry;
        entry.device = writer;
        entry.name = QString::number(i);
        entry.command = QStringLiteral("use");
        entry.result = QString::fromLatin1(JournalEntry::kChanged);
        QVector<JournalEntry> rows{entry};
        result = journal.append(rows);
        if (result.ok()) {
            DeviceRecord record;
            record.address = QStringLiteral("%1-%2").arg(writer).arg(i);
            const InventoryResult added = inventory.add(record);
            if (!added.ok())
                result = {StoreCode::Failed, added.reason};
        }
    }
    if (!result.ok())
        std::fprintf(stderr, "%s\n", qPrintable(result.reason));
    return result.ok() ? 0 : 1;
}
