#include "passwordstore.h"

#include "workingfiles.h"

#include <QDebug>
#include <QFile>
#include <QLockFile>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char *const PasswordStore::kDefaultFileName = WorkingFiles::kPasswordFile;

namespace {

// Another copy holds the lock only while it rewrites the small file.
constexpr int kLockWaitMs = 2000;

} // namespace

PasswordStore::PasswordStore(const QString &fileName) : mFileName(fileName) {}

bool PasswordStore::readFile(QByteArray &content)
{
    // Never through a link: whatever it points to is not ours to read or
    // to hand to a device. Non-blocking, so that a named pipe cannot hold
    // the open; it is refused right after.
    const int fd = ::open(QFile::encodeName(mFileName).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP)
            mProblem = FileProblem::NotPlainFile;
        return false;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        mProblem = FileProblem::NotPlainFile;
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    content = file.readAll();
    return true;
}

void PasswordStore::load()
{
    mProblem = FileProblem::None;
    QByteArray content;
    if (!readFile(content)) {
        qDebug() << "password open failed for reading";
        return;
    }
    mEntries = PasswordFile::parse(content);
    mChanged.clear();
    // Names only: a password never goes to the log.
    qDebug().noquote() << "mPasswordMap: " + mEntries.keys().join(QLatin1Char(' '));
}

bool PasswordStore::forgetIn(PasswordFile::Entries &entries, const QString &address)
{
    bool found = false;
    for (auto it = entries.begin(); it != entries.end();) {
        if (address.isEmpty() || it->addresses.removeAll(address) == 0) {
            ++it;
            continue;
        }
        found = true;
        it = it->addresses.isEmpty() ? entries.erase(it) : std::next(it);
    }
    return found;
}

bool PasswordStore::apply(PasswordFile::Entries &entries, const Remembered &remembered)
{
    if (remembered.forget)
        return forgetIn(entries, remembered.address);
    const auto known = entries.constFind(remembered.name);
    RememberedPassword entry{remembered.password, {}};
    if (known != entries.constEnd() && !known->addresses.isEmpty()) {
        const bool listed =
            !remembered.address.isEmpty() && known->addresses.contains(remembered.address);
        if (known->password == remembered.password) {
            entry = known.value();
        } else if (!listed) {
            // The name came from a search answer, which anyone can send:
            // another device's entry is never rewritten from an address it
            // does not list.
            qDebug() << "password not remembered: the entry for this name lists other addresses";
            return false;
        }
        // A new password at a listed address: the old addresses took the old one.
    } else if (known != entries.constEnd() && known->password == remembered.password) {
        entry = known.value();
    }
    if (!remembered.address.isEmpty()) {
        entry.addresses.removeAll(remembered.address);
        entry.addresses.append(remembered.address);
        while (entry.addresses.size() > PasswordFile::kMaxAddresses)
            entry.addresses.removeFirst();
    }
    // A line that would not read back could break or forge other entries.
    if (PasswordFile::line(remembered.name, entry).isEmpty()) {
        qDebug() << "password not remembered: the entry cannot be stored";
        return false;
    }
    entries.insert(remembered.name, entry);
    return true;
}

bool PasswordStore::remember(const QString &name, const QString &password, const QString &address)
{
    const Remembered remembered{name, password, address};
    if (!apply(mEntries, remembered))
        return false;
    mChanged.append(remembered);
    return true;
}

bool PasswordStore::forget(const QString &address)
{
    const Remembered forgotten{QString(), QString(), address, true};
    if (!forgetIn(mEntries, address))
        return false;
    mChanged.append(forgotten);
    return true;
}

bool PasswordStore::save()
{
    mProblem = FileProblem::None;
    // Another running copy rewrites the file the same way; without the lock
    // one of two saves at once would drop the other's new entry.
    QLockFile lock(mFileName + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError) {
            qDebug() << "password.txt is locked by another copy of the program";
            mProblem = FileProblem::Locked;
        } else {
            mProblem = FileProblem::NotWritten;
        }
        qDebug() << "password.txt open failed!";
        return false;
    }
    // A link is not replaced either: it may be the user's own arrangement,
    // and the user is told instead.
    struct stat info = {};
    if (::lstat(QFile::encodeName(mFileName).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            mProblem = FileProblem::NotPlainFile;
    } else if (errno != ENOENT) {
        mProblem = FileProblem::NotWritten;
    }
    const PasswordFile::Entries merged =
        mProblem == FileProblem::None ? mergedWithFile() : PasswordFile::Entries();
    if (mProblem != FileProblem::None) {
        qDebug() << "password.txt open failed!";
        return false;
    }

    QStringList skipped;
    const QByteArray content = PasswordFile::serialize(merged, &skipped);
    if (!skipped.isEmpty())
        qDebug() << "password.txt: entries that cannot be stored left out:" << skipped.size();

    // A new file beside the old one, readable by its owner only from the
    // start, renamed over the name: a cut file (a full disk) never takes the
    // old one's place, and a link planted meanwhile is replaced, not followed.
    QTemporaryFile file(mFileName + QStringLiteral(".XXXXXX"));
    if (!file.open() || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qDebug() << "password.txt open failed!";
        mProblem = FileProblem::NotWritten;
        return false;
    }
    if (file.write(content) != content.size() || !file.flush() || ::fsync(file.handle()) != 0 ||
        std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(mFileName).constData()) != 0) {
        qDebug() << "password.txt write failed!";
        mProblem = FileProblem::NotWritten;
        return false;
    }
    file.setAutoRemove(false);
    mEntries = merged;
    mChanged.clear();
    return true;
}

PasswordFile::Entries PasswordStore::mergedWithFile()
{
    PasswordFile::Entries merged;
    QByteArray content;
    if (readFile(content))
        merged = PasswordFile::parse(content);
    // Another copy may have changed an entry since: what was remembered here
    // is applied to the file's entry as it is now, by the same rule.
    for (const Remembered &remembered : qAsConst(mChanged))
        apply(merged, remembered);
    // Entries known here that the file lacks (it was removed or never
    // written) are kept.
    for (auto it = mEntries.constBegin(); it != mEntries.constEnd(); ++it) {
        if (!merged.contains(it.key()))
            merged.insert(it.key(), it.value());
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

QString PasswordStore::problemText() const
{
    switch (mProblem) {
    case FileProblem::None:
        break;
    case FileProblem::NotPlainFile:
        return QStringLiteral("%1 is a symbolic link or not a plain file: it is left alone, and "
                              "passwords are not remembered there")
            .arg(mFileName);
    case FileProblem::Locked:
        return QStringLiteral("%1 is locked by another copy of the program: the password is "
                              "remembered only until this one ends")
            .arg(mFileName);
    case FileProblem::NotWritten:
        return QStringLiteral("%1 could not be written: the password is remembered only until "
                              "the program ends")
            .arg(mFileName);
    }
    return QString();
}
