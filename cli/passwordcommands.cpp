/*
 * Implements the password set and forget commands on the window's password.txt. set reads a
 * password from a no-echo prompt or one line of standard input and checks its length. It then
 * stores the password under the name the fleet inventory last saw for the address; when there is
 * no such name, it hands over to RememberedPasswords::remember, which finds the name by a device
 * search. forget loads the store and stops on any file problem before it changes anything. It then
 * removes the address, saves, and turns each kind of save failure into a message for the user.
 */
#include "passwordcommands.h"

#include "fleetdatabase.h"
#include "inventory.h"
#include "passwordfile.h"
#include "passwordprompt.h"
#include "passwordstore.h"
#include "rememberedpasswords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

QString storePath()
{
    return RememberedPasswords::dataDirectory() + QStringLiteral("/password.txt");
}

// Without a terminal this reads one line of at most 255 bytes from standard input. At end of input
// it returns an empty string, which set then rejects in its length check.
QString readPassword(const QString &address)
{
    if (PasswordPrompt::available())
        return PasswordPrompt::ask(QStringLiteral("Password for %1: ").arg(address));
    char line[256] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return QString();
    // Cuts the line at the first CR or LF, so "abc\r\n" gives "abc". A line with neither is kept
    // whole.
    line[std::strcspn(line, "\r\n")] = '\0';
    QString password = QString::fromLocal8Bit(line);
    // Clears the stack buffer so the typed bytes remain only in the returned QString.
    std::memset(line, 0, sizeof line);
    return password;
}

// The name the inventory last saw the device report, if any.
QString inventoryName(const QString &address)
{
    // Without a fleet database file no name is looked up, and set falls back to a search.
    if (!QFileInfo::exists(FleetDatabase::defaultPath()))
        return QString();
    FleetDatabase db;
    DeviceRecord record;
    if (!db.open().ok() || !Inventory(db).find(address, record).ok())
        return QString();
    return record.name;
}

} // namespace

QString PasswordCommands::set(const QString &address)
{
    const QString password = readPassword(address);
    // Checked before any lookup or write, so a wrong length touches no file. An empty answer from
    // a failed read ends here too.
    if (password.size() != PasswordFile::kPasswordLength)
        return QStringLiteral("a device password has %1 characters")
            .arg(PasswordFile::kPasswordLength);
    const QString name = inventoryName(address);
    if (name.isEmpty()) {
        // The store is keyed by the name a device answers a search with.
        return RememberedPasswords::remember(address, password)
                   ? QString()
                   : QStringLiteral("no device at %1 answered a search with its name, or %2 "
                                    "could not be written; add it with search --add first")
                         .arg(address, storePath());
    }
    const QString dir = RememberedPasswords::dataDirectory();
    // Only a directory created here is made owner-only; an existing one keeps its permissions.
    if (!QFile::exists(dir) &&
        (!QDir().mkpath(dir) ||
         !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        return QStringLiteral("cannot create %1").arg(dir);
    PasswordStore store(storePath());
    store.load();
    // remember refuses a name already holding a different password at other addresses; nothing is
    // saved then.
    if (!store.remember(name, password, address))
        return QStringLiteral("not remembered: %1 has another password remembered at other "
                              "addresses; forget those first")
            .arg(name);
    if (!store.save()) {
        const QString problem = store.problemText();
        // When the store gives no reason of its own, the generic message names the file.
        return problem.isEmpty() ? QStringLiteral("cannot write %1").arg(storePath()) : problem;
    }
    return QString();
}

QString PasswordCommands::forget(const QString &address)
{
    PasswordStore store(storePath());
    // Nothing is loaded or changed past this check, so a problem file stays as it was.
    store.load();
    // A link or anything but a plain file is neither read nor rewritten.
    if (store.problem() != PasswordStore::FileProblem::None)
        return store.problemText();
    if (!store.forget(address))
        return QStringLiteral("no password is remembered for %1").arg(address);
    if (store.save())
        return QString();
    // A save that failed is reported by cause. None and NotWritten both fall through to the
    // generic message below.
    switch (store.problem()) {
    case PasswordStore::FileProblem::Locked:
        return QStringLiteral("%1 is locked by another copy of the program; nothing was forgotten")
            .arg(storePath());
    case PasswordStore::FileProblem::NotPlainFile:
        return store.problemText();
    case PasswordStore::FileProblem::None:
    case PasswordStore::FileProblem::NotWritten:
        break;
    }
    return QStringLiteral("cannot write %1; nothing was forgotten").arg(storePath());
}
