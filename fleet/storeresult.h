#pragma once

#include <QString>

// What a fleet database operation came to.
enum class StoreCode
{
    Ok,
    // The data directory or the file cannot be created or written; the
    // caller goes on without the database.
    Unwritable,
    // The file is not a database this program can read; it is left as it is.
    Corrupt,
    // The file was written by a newer version of the program; left as it is.
    NewerSchema,
    // The database was not opened, or its opening failed.
    NotOpen,
    // A statement failed: the disk is full, another writer held the file
    // past the busy time-out, the file went bad while open.
    Failed,
};

// A result with a sentence the user can read; `reason` is empty when ok.
struct StoreResult
{
    StoreCode code = StoreCode::Ok;
    QString reason;

    bool ok() const { return code == StoreCode::Ok; }
};
