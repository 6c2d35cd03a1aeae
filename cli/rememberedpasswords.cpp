/*
 * Reads and writes the window's remembered passwords in password.txt, found under XDG_DATA_HOME or
 * else ~/.local/share. forAddress loads the store, warns on any file problem, and returns each
 * distinct password whose entry lists the address. remember first runs a full device search to
 * learn the name the device at the address reports, because the store is keyed by name. It then
 * creates the data directory owner-only if it is missing, records the password and saves.
 */
#include "rememberedpasswords.h"

#include "devicesearch.h"
#include "passwordstore.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <cstdio>

namespace {

QString storePath()
{
    return RememberedPasswords::dataDirectory() + QStringLiteral("/password.txt");
}

// A file left alone (a link, locked, not written) is the user's to mend.
void warnOf(const PasswordStore &store)
{
    const QString problem = store.problemText();
    if (!problem.isEmpty())
        std::fprintf(stderr, "orvane-cli: %s\n", problem.toLocal8Bit().constData());
}

} // namespace

QString RememberedPasswords::dataDirectory()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty or relative value falls back to HOME, so XDG_DATA_HOME=data gives
    // $HOME/.local/share/orvane.
    QString base = env.value(QStringLiteral("XDG_DATA_HOME"));
    // A relative value is not taken, as the launcher does not take it.
    if (!base.startsWith(QLatin1Char('/')))
        base = env.value(QStringLiteral("HOME")) + QStringLiteral("/.local/share");
    return base + QStringLiteral("/orvane");
}

QStringList RememberedPasswords::forAddress(const QString &address)
{
    PasswordStore store(storePath());
    store.load();
    warnOf(store);
    QStringList passwords;
    const PasswordFile::Entries &entries = store.entries();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        // Passwords come in the store's entry order, with duplicates collapsed: two names sharing
        // one password at the address give one try.
        if (it->addresses.contains(address) && !passwords.contains(it->password))
            passwords.append(it->password);
    }
    return passwords;
}

bool RememberedPasswords::remember(const QString &address, const QString &password)
{
    QString name;
    // Each call runs a whole search. If several answers share the address, the last one's name
    // wins.
    for (const DeviceItem &item : DeviceSearch::run()) {
        if (item.address == address)
            name = item.name;
    }
    if (name.isEmpty())
        return false;

    const QString dir = dataDirectory();
    // Created as the launcher creates it: readable by its owner only.
    if (!QFile::exists(dir) &&
        (!QDir().mkpath(dir) ||
         !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        return false;
    PasswordStore store(storePath());
    store.load();
    // A refused entry leaves the file untouched and is reported only as false.
    if (!store.remember(name, password, address))
        return false;
    // Problems from the save are warned about even though the caller sees only the boolean.
    const bool saved = store.save();
    warnOf(store);
    return saved;
}
