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
        if (it->addresses.contains(address) && !passwords.contains(it->password))
            passwords.append(it->password);
    }
    return passwords;
}

bool RememberedPasswords::remember(const QString &address, const QString &password)
{
    return rememberAll({{address, password}}) == 1;
}

int RememberedPasswords::rememberAll(const QList<QPair<QString, QString>> &passwords)
{
    // The store is keyed by the name each device answers a search with.
    QList<QPair<QString, const QPair<QString, QString> *>> named;
    const QList<DeviceItem> found = DeviceSearch::run();
    for (const auto &entry : passwords) {
        QString name;
        for (const DeviceItem &item : found) {
            if (item.address == entry.first)
                name = item.name;
        }
        if (!name.isEmpty())
            named.append({name, &entry});
    }
    if (named.isEmpty())
        return 0;
    const QString dir = dataDirectory();
    // Created as the launcher creates it: readable by its owner only.
    if (!QFile::exists(dir) &&
        (!QDir().mkpath(dir) ||
         !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        return 0;
    PasswordStore store(storePath());
    store.load();
    int remembered = 0;
    for (const auto &entry : named) {
        if (store.remember(entry.first, entry.second->second, entry.second->first))
            ++remembered;
    }
    const bool saved = remembered > 0 && store.save();
    warnOf(store);
    return saved ? remembered : 0;
}
