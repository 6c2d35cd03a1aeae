#pragma once

#include "storeresult.h"

#include <QString>

// What an inventory operation came to.
enum class InventoryCode
{
    Ok,
    // The address is not in the inventory.
    NotFound,
    // An address, mode, model or tag that cannot be stored; nothing changed.
    BadInput,
    // The database failed; the reason is the store's.
    StoreFailed,
};

struct InventoryResult
{
    InventoryCode code = InventoryCode::Ok;
    QString reason;

    bool ok() const { return code == InventoryCode::Ok; }
    static InventoryResult fromStore(const StoreResult &store)
    {
        return store.ok() ? InventoryResult{}
                          : InventoryResult{InventoryCode::StoreFailed, store.reason};
    }
};
