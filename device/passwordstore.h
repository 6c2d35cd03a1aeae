#pragma once

#include "passwordfile.h"
#include "rememberedpassword.h"

#include <QList>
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

    // Why the file was not used.
    enum class FileProblem
    {
        None,
        // A symbolic link, directory or anything else but a plain file: it is
        // neither read nor written, so nothing is written through a link.
        NotPlainFile,
        // Another copy of the program held the lock for too long.
        Locked,
        // Creating, writing or renaming the new file failed.
        NotWritten,
    };

    explicit PasswordStore(const QString &fileName = QString::fromLatin1(kDefaultFileName));

    // Replaces the memory with the file's entries; a file that cannot be
    // opened leaves the memory as it is.
    void load();

    // Remembers `password` for `name`, with `address` as the newest address
    // that accepted it (none when empty). Only an entry that already lists
    // `address` takes a new password (and forgets its other addresses); an
    // entry for `name` that lists other addresses only takes `address` when
    // the password is the same, and is otherwise left alone: a search answer
    // may name any device. An entry of an older file, without addresses,
    // is offered nowhere and may be replaced. False, and nothing changed,
    // when the entry is left alone or could not be stored in the file.
    bool remember(const QString &name, const QString &password, const QString &address = QString());

    // Forgets `address`: it leaves every entry that lists it, and an entry
    // left without addresses goes. Entries of an older file, which list no
    // address, are kept. False, and nothing changed, when no entry lists it.
    // Like remember(), it reaches the file with the next save().
    bool forget(const QString &address);

    // Rewrites the whole file, atomically and under a lock, from what it
    // holds now merged with the memory: what was remembered here since the
    // last load or save is applied to the file's entries by the same rule
    // as remember(), every other entry of the file (another copy of the
    // program may have added it) is kept and taken into memory. False when
    // it could not be written; the memory keeps the entries.
    bool save();

    std::optional<RememberedPassword> entry(const QString &name) const;
    const PasswordFile::Entries &entries() const { return mEntries; }
    QString fileName() const { return mFileName; }

    // What kept the last load or save from using the file.
    FileProblem problem() const { return mProblem; }
    // The same as a sentence for the user; empty when there was none.
    QString problemText() const;

private:
    // A password remembered, or an address forgotten (`forget`, with no
    // name or password).
    struct Remembered
    {
        QString name;
        QString password;
        QString address;
        bool forget = false;
    };

    // Applies one remembered password (or forgotten address) to `entries`
    // by the rules above; false when it is left alone.
    static bool apply(PasswordFile::Entries &entries, const Remembered &remembered);
    static bool forgetIn(PasswordFile::Entries &entries, const QString &address);
    // The file's entries as they are now, with those remembered here since
    // the last load or save applied to them.
    PasswordFile::Entries mergedWithFile();
    // The file's content; false when it is missing, unreadable or not a
    // plain file (mProblem then says so).
    bool readFile(QByteArray &content);

    QString mFileName;
    PasswordFile::Entries mEntries;
    // Remembered since the last load or save, oldest first: newer than the
    // file's entries.
    QList<Remembered> mChanged;
    FileProblem mProblem = FileProblem::None;
};
