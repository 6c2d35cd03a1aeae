#include "rememberedpasswords.h"

#include "devicesearch.h"
#include "passwordstore.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace {

QString storePath()
{
    return RememberedPasswords::dataDirectory() + QStringLiteral("/password.txt");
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
    QString name;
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
    return store.remember(name, password, address) && store.save();
}
