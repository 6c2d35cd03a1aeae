#include "passwordstore.h"

#include "workingfiles.h"

#include <QDebug>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

#include <sys/stat.h>

const char *const PasswordStore::kDefaultFileName = WorkingFiles::kPasswordFile;

namespace {

// Another copy holds the lock only while it rewrites the small file.
constexpr int kLockWaitMs = 2000;

} // namespace

PasswordStore::PasswordStore(const QString &fileName) : mFileName(fileName) {}

void PasswordStore::load()
{
    QFile file(mFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "password open failed for reading";
        return;
    }
    mEntries = PasswordFile::parse(file.readAll());
    mChanged.clear();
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
    mChanged.insert(name);
    return true;
}

bool PasswordStore::save()
{
    // Another running copy rewrites the file the same way; without the lock
    // one of two saves at once would drop the other's new entry.
    QLockFile lock(mFileName + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            qDebug() << "password.txt is locked by another copy of the program";
        qDebug() << "password.txt open failed!";
        return false;
    }
    const PasswordFile::Entries merged = mergedWithFile();

    QStringList skipped;
    const QByteArray content = PasswordFile::serialize(merged, &skipped);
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
    mEntries = merged;
    mChanged.clear();
    return true;
}

PasswordFile::Entries PasswordStore::mergedWithFile() const
{
    PasswordFile::Entries merged;
    QFile current(mFileName);
    if (current.open(QIODevice::ReadOnly))
        merged = PasswordFile::parse(current.readAll());
    for (auto it = mEntries.constBegin(); it != mEntries.constEnd(); ++it) {
        const auto onFile = merged.constFind(it.key());
        if (onFile == merged.constEnd()) {
            merged.insert(it.key(), it.value());
            continue;
        }
        if (!mChanged.contains(it.key()))
            continue; // the file's entry is at least as new as the one here
        RememberedPassword newest = it.value();
        // The same password accepted elsewhere as well: keep both places,
        // the ones known here as the newest.
        if (onFile->password == newest.password) {
            QStringList addresses = onFile->addresses;
            for (const QString &address : qAsConst(newest.addresses))
                addresses.removeAll(address);
            addresses += newest.addresses;
            while (addresses.size() > PasswordFile::kMaxAddresses)
                addresses.removeFirst();
            newest.addresses = addresses;
        }
        merged.insert(it.key(), newest);
    }
    return merged;
}

std::optional<RememberedPassword> PasswordStore::entry(const QString &name) const
{
    const auto found = mEntries.constFind(name);
    if (found == mEntries.constEnd())
        return std::nullopt;
    return found.value();
}
