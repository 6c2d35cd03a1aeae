#include "passwordstore.h"

#include "workingfiles.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <sys/stat.h>

const char *const PasswordStore::kDefaultFileName = WorkingFiles::kPasswordFile;

PasswordStore::PasswordStore(const QString &fileName) : mFileName(fileName) {}

void PasswordStore::load()
{
    QFile file(mFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "password open failed for reading";
        return;
    }
    mEntries = PasswordFile::parse(file.readAll());
    // Names only: a password never goes to the log.
    qDebug().noquote() << "mPasswordMap: " + mEntries.keys().join(QLatin1Char(' '));
}

bool PasswordStore::remember(const QString &name, const QString &password, const QString &address)
{
    RememberedPassword entry = mEntries.value(name);
    if (entry.password != password)
        entry = RememberedPassword{password, {}}; // old addresses took the old password
    if (!address.isEmpty()) {
        entry.addresses.removeAll(address);
        entry.addresses.append(address);
        while (entry.addresses.size() > PasswordFile::kMaxAddresses)
            entry.addresses.removeFirst();
    }
    // A line that would not read back could break or forge other entries.
    if (PasswordFile::line(name, entry).isEmpty()) {
        qDebug() << "password not remembered: the entry cannot be stored";
        return false;
    }
    mEntries.insert(name, entry);
    return true;
}

bool PasswordStore::save() const
{
    QStringList skipped;
    const QByteArray content = PasswordFile::serialize(mEntries, &skipped);
    if (!skipped.isEmpty())
        qDebug() << "password.txt: entries that cannot be stored left out:" << skipped.size();

    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The new file is created with the permissions of the old one, so tighten
    // those first; a temporary file opened by others while still readable
    // could be read once the passwords are in it.
    if (QFile::exists(mFileName))
        QFile::setPermissions(mFileName, ownerOnly);
    QSaveFile file(mFileName);
    // Without an old file the new one would be created as 0666 minus umask.
    const mode_t oldMask = ::umask(077);
    const bool opened = file.open(QIODevice::WriteOnly);
    ::umask(oldMask);
    if (!opened || !file.setPermissions(ownerOnly)) {
        qDebug() << "password.txt open failed!";
        file.cancelWriting();
        return false;
    }
    // commit() alone does not notice a failed final flush (a full disk) and
    // would rename a cut file over the old one, so flush first.
    if (file.write(content) != content.size() || !file.flush() || !file.commit()) {
        qDebug() << "password.txt write failed!";
        file.cancelWriting();
        return false;
    }
    return true;
}

std::optional<RememberedPassword> PasswordStore::entry(const QString &name) const
{
    const auto found = mEntries.constFind(name);
    if (found == mEntries.constEnd())
        return std::nullopt;
    return found.value();
}
