#pragma once

#include "passwordfile.h"
#include "rememberedpassword.h"

#include <QSet>
#include <QString>

#include <optional>

// The passwords devices have accepted, by device name, in memory and in a
// file ("password.txt" in the working directory unless told otherwise).
// The file is readable and writable by its owner only. Several running
// copies of the program may share the file: each save merges under a lock.
class PasswordStore final
{
public:
    static const char *const kDefaultFileName;

    explicit PasswordStore(const QString &fileName = QString::fromLatin1(kDefaultFileName));

    // Replaces the memory with the file's entries; a file that cannot be
    // opened leaves the memory as it is.
    void load();

    // Remembers `password` for `name`, with `address` as the newest address
    // that accepted it (none when empty). A changed password forgets the old
    // addresses. False, and nothing changed, when the entry could not be
    // stored in the file.
    bool remember(const QString &name, const QString &password, const QString &address = QString());

    // Rewrites the whole file, atomically and under a lock, from what it
    // holds now merged with the memory: entries remembered here since the
    // last load or save replace the file's, every other entry of the file
    // (another copy of the program may have added it) is kept and taken
    // into memory. False when it could not be written; the memory keeps the
    // entries.
    bool save();

    std::optional<RememberedPassword> entry(const QString &name) const;
    const PasswordFile::Entries &entries() const { return mEntries; }
    QString fileName() const { return mFileName; }

private:
    // The file's entries as they are now, with those remembered here since
    // the last load or save put over them.
    PasswordFile::Entries mergedWithFile() const;

    QString mFileName;
    PasswordFile::Entries mEntries;
    // Names remembered since the last load or save: newer than the file's.
    QSet<QString> mChanged;
};
