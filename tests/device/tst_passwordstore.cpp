/*
 * Exercises PasswordStore, which holds remembered passwords in memory keyed by device name and
 * moves them to and from a file in the PasswordFile format. A store is built on a path, load reads
 * the file into memory, remember and forget change memory and report whether they took effect, and
 * save rewrites the file with owner-only permissions. The shown results show save working against
 * the file as it is at that moment, under a lock at the path plus ".lock", so two stores on one
 * path keep each other's entries. Failures leave memory unchanged and are reported through
 * problem() and debug lines. Each test runs in its own temporary directory set up by init.
 */
#include "debuglines.h"
#include "passwordfile.h"
#include "passwordstore.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <QtTest>
#include <future>

#include <sys/stat.h>

namespace {

using TestFiles::readAll;

// QVERIFY and QCOMPARE return from this helper, not from the calling test, so a failed setup
// records a failure while the caller goes on. Permissions are set after writing, so the final mode
// is exactly perms whatever the umask.
void writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions perms)
{
    QFile file(path);
    // Truncate drops any bytes of an earlier file at the same path.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();
    QVERIFY(QFile::setPermissions(path, perms));
}

// Uses stat, so a link is followed to its target; returns -1 when nothing is there. The 0777 mask
// drops file type and special bits, so a plain file with st_mode 0100600 gives 0600.
int modeBits(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

} // namespace

// The remembered-password store on its own: memory, file format on disk,
// owner-only permissions, and what a failure leaves behind.
class TestPasswordStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh directory per test; the previous one is removed when the scoped pointer replaces
        // it.
        mDir.reset(new QTemporaryDir);
        QVERIFY(mDir->isValid());
    }

    void defaultFileIsInWorkingDirectory()
    {
        // The default path is relative, so it is resolved against the process's working directory
        // at use.
        QCOMPARE(PasswordStore().fileName(), QStringLiteral("password.txt"));
    }

    void loadTakesLastLineForName()
    {
        const QString path = mDir->filePath("password.txt");
        // "dev" appears twice; the later line wins with its address, so only two entries remain.
        writeFile(path, "dev,11111111\nother,22222222\ndev,33333333,10.0.0.7\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore store(path);
        store.load();
        QCOMPARE(store.entries().size(), 2);
        QCOMPARE(store.entry("dev")->password, QStringLiteral("33333333"));
        QCOMPARE(store.entry("dev")->addresses, QStringList{"10.0.0.7"});
        QCOMPARE(store.entry("other")->password, QStringLiteral("22222222"));
        // entry returns an optional, empty for an unknown name.
        QVERIFY(!store.entry("missing").has_value());
    }

    void loadWithoutFileKeepsMemory()
    {
        PasswordStore store(mDir->filePath("absent.txt"));
        // Something is remembered before load so the test can see that a missing file does not
        // clear memory.
        QVERIFY(store.remember("dev", "aaaaaaaa"));
        DebugLines lines;
        store.load();
        QVERIFY(lines.taken().contains("password open failed for reading"));
        QCOMPARE(store.entries().size(), 1);
        QCOMPARE(store.entry("dev")->password, QStringLiteral("aaaaaaaa"));
    }

    void loadLogsNamesNeverPasswords()
    {
        const QString path = mDir->filePath("password.txt");
        writeFile(path, "beta,pw1pw1pw\nalpha,secret12,10.0.0.1\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore store(path);
        DebugLines lines;
        store.load();
        // Only names are logged, sorted and space separated: "alpha beta" although the file lists
        // beta first.
        QVERIFY(lines.taken().contains("mPasswordMap: alpha beta"));
        const QString all = lines.taken().join('\n');
        QVERIFY(!all.contains("secret12"));
        QVERIFY(!all.contains("pw1pw1pw"));
    }

    // Addresses kept for one name after a sequence of remember() calls.
    void rememberAddresses_data()
    {
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("expected");

        // An empty address string counts as no address, so none is listed.
        QTest::newRow("no address")
            << QStringList{"aaaaaaaa"} << QStringList{""} << "aaaaaaaa" << QStringList{};
        QTest::newRow("addresses in order")
            << QStringList{"aaaaaaaa", "aaaaaaaa"} << QStringList{"10.0.0.1", "10.0.0.2"}
            << "aaaaaaaa" << QStringList{"10.0.0.1", "10.0.0.2"};
        // Remembering an address already listed moves it to the end, the newest place.
        QTest::newRow("known address becomes newest")
            << QStringList{"aaaaaaaa", "aaaaaaaa", "aaaaaaaa"}
            << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.1"} << "aaaaaaaa"
            << QStringList{"10.0.0.2", "10.0.0.1"};
        QTest::newRow("no address keeps known ones")
            << QStringList{"aaaaaaaa", "aaaaaaaa"} << QStringList{"10.0.0.1", ""} << "aaaaaaaa"
            << QStringList{"10.0.0.1"};
        // A different password at a listed address replaces the password and keeps only that one
        // address.
        QTest::newRow("new password at a listed address forgets the others")
            << QStringList{"aaaaaaaa", "aaaaaaaa", "bbbbbbbb"}
            << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.1"} << "bbbbbbbb"
            << QStringList{"10.0.0.1"};

        QStringList passwords;
        QStringList addresses;
        QStringList newest;
        // One address more than kMaxAddresses, all with the same password, so the limit is
        // exceeded by exactly one.
        for (int i = 0; i <= PasswordFile::kMaxAddresses; ++i) {
            passwords << "aaaaaaaa";
            addresses << QStringLiteral("10.0.1.%1").arg(i);
        }
        // The first, oldest address is the one dropped.
        newest = addresses.mid(1);
        QTest::newRow("oldest address goes first")
            << passwords << addresses << "aaaaaaaa" << newest;
    }

    void rememberAddresses()
    {
        QFETCH(QStringList, passwords);
        QFETCH(QStringList, addresses);
        QFETCH(QString, password);
        QFETCH(QStringList, expected);

        PasswordStore store(mDir->filePath("password.txt"));
        for (int i = 0; i < passwords.size(); ++i)
            QVERIFY(store.remember("dev", passwords.at(i), addresses.at(i)));
        QCOMPARE(store.entries().size(), 1);
        QCOMPARE(store.entry("dev")->password, password);
        QCOMPARE(store.entry("dev")->addresses, expected);
    }

    // A password typed for one address never rewrites an entry that does not
    // list that address: the name comes from a search answer, and a hostile
    // one may give another device's name with its own address.
    void entryOfOtherAddressesKept_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QByteArray>("after");

        // The entry lists two addresses; each row tries to remember a password for "other" at some
        // address.
        const QByteArray other = "other,oooooooo,10.0.0.1,10.0.0.2\n";
        // Regression: the entry took the new password and forgot its addresses.
        QTest::newRow("other password, unlisted address") << other << "vvvvvvvv"
                                                          << "10.0.0.9" << false << other;
        QTest::newRow("other password, no address") << other << "vvvvvvvv"
                                                    << "" << false << other;
        // Listed address: the new password wins and the entry narrows to that address, as in
        // rememberAddresses.
        QTest::newRow("other password, listed address")
            << other << "vvvvvvvv"
            << "10.0.0.2" << true << QByteArray("other,vvvvvvvv,10.0.0.2\n");
        // Same password: the unlisted address is simply added at the end.
        QTest::newRow("same password, unlisted address")
            << other << "oooooooo"
            << "10.0.0.9" << true << QByteArray("other,oooooooo,10.0.0.1,10.0.0.2,10.0.0.9\n");
        // Offered nowhere, so nothing is lost by replacing it.
        QTest::newRow("entry of an older file")
            << QByteArray("other,oooooooo\n") << "vvvvvvvv"
            << "10.0.0.9" << true << QByteArray("other,vvvvvvvv,10.0.0.9\n");
        // A new name is inserted and the file stays sorted, "other" before "zeta".
        QTest::newRow("no entry yet")
            << QByteArray("zeta,zzzzzzzz,10.0.0.1\n") << "vvvvvvvv"
            << "10.0.0.9" << true
            << QByteArray("other,vvvvvvvv,10.0.0.9\nzeta,zzzzzzzz,10.0.0.1\n");
    }

    void entryOfOtherAddressesKept()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, password);
        QFETCH(QString, address);
        QFETCH(bool, remembered);
        QFETCH(QByteArray, after);

        const QString path = mDir->filePath("password.txt");
        writeFile(path, before, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore store(path);
        store.load();
        // A refused remember still leaves the store savable, and the file then ends up as it was.
        QCOMPARE(store.remember("other", password, address), remembered);
        QVERIFY(store.save());
        QCOMPARE(readAll(path), after);
        // A second store reading the file must see exactly what the first holds in memory.
        PasswordStore reread(path);
        reread.load();
        QCOMPARE(reread.entries(), store.entries());
    }

    // What lies under the file's name when it is not a plain file is neither
    // read nor written through, and the store says so.
    void notPlainFileLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << "link";
        QTest::newRow("link to nothing yet") << "dangling link";
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("directory") << "directory";
    }

    void notPlainFileLeftAlone()
    {
        QFETCH(QString, kind);
        const QString path = mDir->filePath("password.txt");
        const QString target = mDir->filePath("target");
        const QByteArray targetBytes = "dev,tttttttt,10.0.0.1\n";
        // A link whose target is readable by all (0644), so the target's mode and bytes can be
        // checked later.
        if (kind == "link") {
            writeFile(target, targetBytes,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther);
            QVERIFY(QFile::link(target, path));
        } else if (kind == "dangling link") {
            // Target never created, so a write through the link would create it.
            QVERIFY(QFile::link(target, path));
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            QVERIFY(QDir().mkdir(path));
        }

        PasswordStore store(path);
        // Load reads nothing here and records the problem instead.
        store.load();
        // Regression: the link was followed and its target read.
        QVERIFY(store.entries().isEmpty());
        QCOMPARE(store.problem(), PasswordStore::FileProblem::NotPlainFile);
        // The same text mentions "symbolic link" for every kind, pipe and directory included.
        QVERIFY(store.problemText().contains("symbolic link"));

        // Memory still accepts entries; only the file is off limits.
        QVERIFY(store.remember("new", "nnnnnnnn", "10.0.0.2"));
        // Save fails and its problem text begins with the path.
        QVERIFY(!store.save());
        QCOMPARE(store.problem(), PasswordStore::FileProblem::NotPlainFile);
        QVERIFY(store.problemText().startsWith(path));
        // Regression: the link's target was rewritten with the passwords.
        if (kind == "link") {
            QCOMPARE(readAll(target), targetBytes);
            QCOMPARE(modeBits(target), 0644);
        } else {
            // For the other kinds the target must still not exist, so nothing was created through
            // a dangling link.
            QVERIFY(!QFile::exists(target));
        }
        QCOMPARE(QFileInfo(path).isSymLink(), kind.endsWith("link"));
        // The refused save did not drop the entry from memory.
        QCOMPARE(store.entry("new")->password, QStringLiteral("nnnnnnnn"));
        // Nothing else was left beside it.
        QStringList expected{"password.txt"};
        if (kind == "link")
            expected.append("target");
        // No temporary or lock file may remain next to it.
        QCOMPARE(
            QDir(mDir->path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            expected);
    }

    // Forgetting an address takes it off every entry that lists it; an
    // entry left without addresses goes, and so does nothing else.
    void forgetAddress_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("forgotten");
        QTest::addColumn<QByteArray>("after");
        // Two entries: "dev" with two addresses, "other" with one.
        const QByteArray two = "dev,dddddddd,10.0.0.1,10.0.0.2\nother,oooooooo,10.0.0.3\n";
        QTest::newRow("one of two addresses")
            << two << "10.0.0.1" << true
            << QByteArray("dev,dddddddd,10.0.0.2\nother,oooooooo,10.0.0.3\n");
        // Removing the only address of "other" removes the entry.
        QTest::newRow("the only address: the entry goes")
            << two << "10.0.0.3" << true << QByteArray("dev,dddddddd,10.0.0.1,10.0.0.2\n");
        QTest::newRow("listed by two entries")
            << QByteArray("a,aaaaaaaa,10.0.0.1\nb,bbbbbbbb,10.0.0.1,10.0.0.9\n") << "10.0.0.1"
            << true << QByteArray("b,bbbbbbbb,10.0.0.9\n");
        // An unlisted address returns false, yet the save still rewrites the same bytes.
        QTest::newRow("not listed") << two << "10.0.0.4" << false << two;
        // An old entry lists no address: it is offered nowhere, and kept.
        QTest::newRow("entry without addresses")
            << QByteArray("old,llllllll\n") << "10.0.0.1" << false << QByteArray("old,llllllll\n");
        // An empty address matches nothing, not the entries without addresses.
        QTest::newRow("no address given") << two << "" << false << two;
    }

    void forgetAddress()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, address);
        QFETCH(bool, forgotten);
        QFETCH(QByteArray, after);
        const QString path = mDir->filePath("password.txt");
        writeFile(path, file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore store(path);
        store.load();
        QCOMPARE(store.forget(address), forgotten);
        QVERIFY(store.save());
        QCOMPARE(readAll(path), after);
        // The rewrite leaves the file at owner read and write only.
        QCOMPARE(modeBits(path), 0600);
        // No remaining entry may list the forgotten address.
        for (const RememberedPassword &entry : store.entries())
            QVERIFY(address.isEmpty() || !entry.addresses.contains(address));
    }

    // A forget applies to the file as it is at the save: what another copy
    // saved meanwhile stays, less the forgotten address.
    void forgetKeepsOtherCopysEntries()
    {
        const QString path = mDir->filePath("password.txt");
        writeFile(path, "dev,dddddddd,10.0.0.1\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore forgetting(path);
        PasswordStore other(path);
        forgetting.load();
        other.load();
        // The forget is recorded before the other store saves, but applied to the file only at
        // this store's save.
        QVERIFY(forgetting.forget("10.0.0.1"));
        QVERIFY(other.remember("dev", "dddddddd", "10.0.0.2"));
        QVERIFY(other.remember("new", "nnnnnnnn", "10.0.0.5"));
        QVERIFY(other.save());
        QVERIFY(forgetting.save());
        QCOMPARE(readAll(path), QByteArray("dev,dddddddd,10.0.0.2\nnew,nnnnnnnn,10.0.0.5\n"));
    }

    // Regression: forgetting through a link rewrote the link's target.
    void forgetThroughLinkRefused()
    {
        const QString path = mDir->filePath("password.txt");
        const QString target = mDir->filePath("target");
        const QByteArray targetBytes = "dev,tttttttt,10.0.0.1\n";
        writeFile(target, targetBytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(QFile::link(target, path));
        PasswordStore store(path);
        store.load();
        QCOMPARE(store.problem(), PasswordStore::FileProblem::NotPlainFile);
        // Load read nothing through the link, so memory has no entry listing the address.
        QVERIFY(!store.forget("10.0.0.1"));
        // Even with the address in memory, the save does not go through.
        QVERIFY(store.remember("dev", "tttttttt", "10.0.0.1"));
        // Now the forget succeeds in memory, but the save must still refuse to write through the
        // link.
        QVERIFY(store.forget("10.0.0.1"));
        QVERIFY(!store.save());
        QCOMPARE(store.problem(), PasswordStore::FileProblem::NotPlainFile);
        // The target keeps its bytes and the link itself stays.
        QCOMPARE(readAll(target), targetBytes);
        QVERIFY(QFileInfo(path).isSymLink());
    }

    // Entries whose line would not read back are refused and change nothing.
    void unstorableEntryRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("address");

        // Each row would give a line that does not read back, as in the format tests.
        QTest::newRow("empty name") << ""
                                    << "aaaaaaaa"
                                    << "";
        QTest::newRow("comma in name") << "a,b"
                                       << "aaaaaaaa"
                                       << "";
        QTest::newRow("line break in name") << "a\nother"
                                            << "aaaaaaaa"
                                            << "";
        QTest::newRow("line break in password") << "dev"
                                                << "aaaa\naaa"
                                                << "";
        QTest::newRow("comma in address") << "dev"
                                          << "aaaaaaaa"
                                          << "10.0.0.1,x";
        QTest::newRow("line break in address") << "dev"
                                               << "aaaaaaaa"
                                               << "10.0.0.1\nevil,pw";
    }

    void unstorableEntryRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, address);

        PasswordStore store(mDir->filePath("password.txt"));
        // A stored entry makes the snapshot non-empty, so an accidental clear would show.
        QVERIFY(store.remember("kept", "kept1234", "10.0.0.9"));
        const PasswordFile::Entries before = store.entries();
        DebugLines lines;
        QVERIFY(!store.remember(name, password, address));
        // A refusal logs this line and leaves memory exactly as before.
        QVERIFY(lines.taken().contains("password not remembered: the entry cannot be stored"));
        QCOMPARE(store.entries(), before);
    }

    void saveWritesSortedOwnerOnlyFile()
    {
        const QString path = mDir->filePath("password.txt");
        PasswordStore store(path);
        // Entries are added out of order; "mid" twice at different addresses collects both.
        QVERIFY(store.remember("zeta", "zzzzzzzz"));
        QVERIFY(store.remember("alpha", "aaaaaaaa", "10.0.0.5"));
        QVERIFY(store.remember("mid", "mmmmmmmm", "10.0.0.6"));
        QVERIFY(store.remember("mid", "mmmmmmmm", "10.0.0.7"));
        QVERIFY(store.save());
        // The file comes out sorted by name, addresses in the order remembered.
        QCOMPARE(readAll(path), QByteArray("alpha,aaaaaaaa,10.0.0.5\n"
                                           "mid,mmmmmmmm,10.0.0.6,10.0.0.7\n"
                                           "zeta,zzzzzzzz\n"));
        QCOMPARE(modeBits(path), 0600);

        // Reading the file back gives the same map as memory.
        PasswordStore again(path);
        again.load();
        QCOMPARE(again.entries(), store.entries());
    }

    void saveTightensAndReplacesExistingFile()
    {
        const QString path = mDir->filePath("password.txt");
        // An existing file readable by group and others (0644).
        writeFile(path, "old,oooooooo\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther);
        QCOMPARE(modeBits(path), 0644);
        PasswordStore store(path);
        store.load();
        QVERIFY(store.remember("new", "nnnnnnnn"));
        QVERIFY(store.save());
        QCOMPARE(readAll(path), QByteArray("new,nnnnnnnn\nold,oooooooo\n"));
        // The rewrite narrows the mode to 0600.
        QCOMPARE(modeBits(path), 0600);
    }

    void saveOfUnchangedMemoryRewritesFile()
    {
        const QString path = mDir->filePath("password.txt");
        // CR LF ends and an empty line, both of which parse ignores.
        writeFile(path, "dev,dddddddd\r\n\r\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore store(path);
        store.load();
        QVERIFY(store.remember("dev", "dddddddd"));
        QVERIFY(store.save());
        // The save rewrites although memory did not change, so the file comes out with LF ends and
        // no empty line.
        QCOMPARE(readAll(path), QByteArray("dev,dddddddd\n"));
    }

    void saveFailureKeepsMemory()
    {
        // The parent directory does not exist, so the file cannot be opened.
        const QString path = mDir->filePath("no-such-dir/password.txt");
        PasswordStore store(path);
        QVERIFY(store.remember("dev", "dddddddd"));
        DebugLines lines;
        QVERIFY(!store.save());
        QVERIFY(lines.taken().contains("password.txt open failed!"));
        // The failed save leaves nothing behind at the path.
        QVERIFY(!QFile::exists(path));
        // Memory keeps the entry for a later save.
        QCOMPARE(store.entry("dev")->password, QStringLiteral("dddddddd"));
    }

    // Regression: two copies of the program sharing a working directory each
    // rewrote the file from their own memory, so the later save dropped the
    // entry the other had just added.
    void twoStoresKeepEachOthersEntries()
    {
        const QString path = mDir->filePath("password.txt");
        writeFile(path, "shared,ssssssss\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore first(path);
        PasswordStore second(path);
        // Both load the same one-line file before either saves.
        first.load();
        second.load();

        QVERIFY(first.remember("alpha", "aaaaaaaa", "10.0.0.1"));
        QVERIFY(first.save());
        QVERIFY(second.remember("beta", "bbbbbbbb"));
        // Second never loaded "alpha", yet its save keeps it because it works against the file as
        // it is now.
        QVERIFY(second.save());
        QCOMPARE(readAll(path), QByteArray("alpha,aaaaaaaa,10.0.0.1\n"
                                           "beta,bbbbbbbb\n"
                                           "shared,ssssssss\n"));
        // What the other copy saved is offered here from then on.
        QCOMPARE(second.entry("alpha")->password, QStringLiteral("aaaaaaaa"));

        QVERIFY(first.remember("gamma", "gggggggg"));
        // First has not re-read since its own save, yet "beta" from second survives.
        QVERIFY(first.save());
        QCOMPARE(readAll(path), QByteArray("alpha,aaaaaaaa,10.0.0.1\n"
                                           "beta,bbbbbbbb\n"
                                           "gamma,gggggggg\n"
                                           "shared,ssssssss\n"));
        QCOMPARE(modeBits(path), 0600);
        // No lock or temporary file is left beside it.
        QCOMPARE(
            QDir(mDir->path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"password.txt"});
    }

    // One device remembered by both copies: the entry saved last for that
    // device wins, and a copy that did not touch it keeps the other's.
    void newestEntryPerDeviceWins_data()
    {
        QTest::addColumn<QString>("firstPassword");
        QTest::addColumn<QString>("firstAddress");
        QTest::addColumn<QString>("secondPassword"); // empty: the second leaves dev alone
        QTest::addColumn<QString>("secondAddress");
        QTest::addColumn<QByteArray>("devLine");

        // Second only adds "other"; dev keeps the line first saved, not second's older memory of
        // it.
        QTest::newRow("other copy's change kept") << "11111111"
                                                  << "10.0.0.1"
                                                  << ""
                                                  << "" << QByteArray("dev,11111111,10.0.0.1\n");
        QTest::newRow("later change wins") << "11111111"
                                           << "10.0.0.9"
                                           << "22222222"
                                           << "10.0.0.9" << QByteArray("dev,22222222,10.0.0.9\n");
        QTest::newRow("same password, both addresses kept")
            << "00000000"
            << "10.0.0.1"
            << "00000000"
            << "10.0.0.2" << QByteArray("dev,00000000,10.0.0.9,10.0.0.1,10.0.0.2\n");
        // The second copy's memory still lists 10.0.0.1 for dev, but the file
        // no longer does: the other copy's newer entry is not rewritten.
        QTest::newRow("other copy's entry not rewritten from an address it dropped")
            << "11111111"
            << "10.0.0.9"
            << "22222222"
            << "10.0.0.1" << QByteArray("dev,11111111,10.0.0.9\n");
    }

    void newestEntryPerDeviceWins()
    {
        QFETCH(QString, firstPassword);
        QFETCH(QString, firstAddress);
        QFETCH(QString, secondPassword);
        QFETCH(QString, secondAddress);
        QFETCH(QByteArray, devLine);

        const QString path = mDir->filePath("password.txt");
        writeFile(path, "dev,00000000,10.0.0.1,10.0.0.9\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore first(path);
        PasswordStore second(path);
        first.load();
        second.load();

        QVERIFY(first.remember("dev", firstPassword, firstAddress));
        QVERIFY(first.save());
        if (secondPassword.isEmpty())
            QVERIFY(second.remember("other", "oooooooo"));
        else
            QVERIFY(second.remember("dev", secondPassword, secondAddress));
        QVERIFY(second.save());

        // The "other" line sorts after "dev", so it is appended.
        const QByteArray expected =
            devLine + (secondPassword.isEmpty() ? QByteArray("other,oooooooo\n") : QByteArray());
        QCOMPARE(readAll(path), expected);
        PasswordStore reread(path);
        reread.load();
        // After its save, second's memory matches the file, entries of first included.
        QCOMPARE(reread.entries(), second.entries());
    }

    // Two copies saving at the same moment, over and over: no entry is lost.
    void concurrentSavesLoseNothing()
    {
        const QString path = mDir->filePath("password.txt");
        constexpr int kPerStore = 40;
        // Each thread has its own store on the same path, like a separate copy of the program, and
        // counts failed saves.
        auto saveMany = [path](const QString &prefix) {
            PasswordStore store(path);
            store.load();
            int failures = 0;
            for (int i = 0; i < kPerStore; ++i) {
                // The result is not checked; every generated name and password is storable.
                store.remember(prefix + QString::number(i), QStringLiteral("pppppppp"));
                failures += store.save() ? 0 : 1;
            }
            return failures;
        };
        // Keeps the 80 saves from flooding the test output.
        DebugLines quiet(DebugLines::Keep::Silent);
        std::future<int> a = std::async(std::launch::async, saveMany, QStringLiteral("a"));
        std::future<int> b = std::async(std::launch::async, saveMany, QStringLiteral("b"));
        // get waits for the thread to end; no save on either side may fail.
        QCOMPARE(a.get(), 0);
        QCOMPARE(b.get(), 0);

        PasswordStore reread(path);
        reread.load();
        // 40 names per thread with distinct prefixes, 80 in all, so any lost update shows in the
        // count.
        QCOMPARE(reread.entries().size(), 2 * kPerStore);
        QCOMPARE(modeBits(path), 0600);
    }

    // While another copy holds the lock the file is left alone; the entry
    // stays in memory and goes out with the next save.
    void saveWaitsForOtherCopysLock()
    {
        const QString path = mDir->filePath("password.txt");
        writeFile(path, "old,oooooooo\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore store(path);
        store.load();
        QVERIFY(store.remember("dev", "dddddddd"));
        {
            // Takes the lock the store uses, without waiting, and holds it until this block ends.
            QLockFile other(path + ".lock");
            QVERIFY(other.tryLock(0));
            DebugLines lines;
            // With the lock held the save gives up, logs the open failure and leaves the file
            // untouched.
            QVERIFY(!store.save());
            QVERIFY(lines.taken().contains("password.txt open failed!"));
            QCOMPARE(readAll(path), QByteArray("old,oooooooo\n"));
            QCOMPARE(store.entry("dev")->password, QStringLiteral("dddddddd"));
        }
        // The lock was released when the block ended, so the entry kept in memory is written now,
        // next to the old one.
        QVERIFY(store.save());
        QCOMPARE(readAll(path), QByteArray("dev,dddddddd\nold,oooooooo\n"));
    }

private:
    // Replaced by init for each test; the last directory is removed when the test object is
    // destroyed.
    QScopedPointer<QTemporaryDir> mDir;
};

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
