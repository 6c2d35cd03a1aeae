#include "fleetselection.h"

#include "fleetdatabase.h"
#include "inventory.h"

#include <QFileInfo>

FleetSelection::Outcome FleetSelection::resolve(CliRequest &r, QString &message)
{
    const bool needed = r.selection.usesInventory();
    // Without a selection the inventory only lends models; a run that never
    // made one creates no database for that.
    if (!needed && !QFileInfo::exists(FleetDatabase::defaultPath()))
        return Outcome::Ready;
    FleetDatabase db;
    StoreResult opened = db.open();
    QVector<DeviceRecord> inventory;
    InventoryResult listed = InventoryResult::fromStore(opened);
    if (listed.ok())
        listed = Inventory(db).list(inventory);
    if (!listed.ok()) {
        // The named devices are served without the inventory's models; the
        // journal says its own word about the database.
        if (!needed)
            return Outcome::Ready;
        message = listed.reason;
        return Outcome::StoreFailed;
    }
    if (needed) {
        r.selection.devices = r.devices;
        r.devices = r.selection.resolve(inventory);
        if (r.devices.isEmpty()) {
            message = QStringLiteral("no device of the inventory is selected");
            return Outcome::NothingSelected;
        }
    }
    for (const DeviceRecord &record : qAsConst(inventory)) {
        if (!record.model.isEmpty() && r.devices.contains(record.address))
            r.deviceModels.insert(record.address, record.model);
    }
    return Outcome::Ready;
}
