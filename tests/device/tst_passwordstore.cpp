#include "debuglines.h"
#include "passwordfile.h"
#include "passwordstore.h"
#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

using TestFiles::readAll;

void writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions perms)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();
    QVERIFY(QFile::setPermissions(path, perms));
}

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
        mDir.reset(new QTemporaryDir);
        QVERIFY(mDir->isValid());
    }

    void defaultFileIsInWorkingDirectory()
    {
        QCOMPARE(PasswordStore().fileName(), QStringLiteral("password.txt"));
    }

    void loadTakesLastLineForName()
    {
        const QString path = mDir->filePath("password.txt");
        writeFile(path, "dev,11111111\nother,22222222\ndev,33333333,10.0.0.7\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore store(path);
        store.load();
        QCOMPARE(store.entries().size(), 2);
        QCOMPARE(store.entry("dev")->password, QStringLiteral("33333333"));
        QCOMPARE(store.entry("dev")->addresses, QStringList{"10.0.0.7"});
        QCOMPARE(store.entry("other")->password, QStringLiteral("22222222"));
        QVERIFY(!store.entry("missing").has_value());
    }

    void loadWithoutFileKeepsMemory()
    {
        PasswordStore store(mDir->filePath("absent.txt"));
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

        QTest::newRow("no address")
            << QStringList{"aaaaaaaa"} << QStringList{""} << "aaaaaaaa" << QStringList{};
        QTest::newRow("addresses in order")
            << QStringList{"aaaaaaaa", "aaaaaaaa"} << QStringList{"10.0.0.1", "10.0.0.2"}
            << "aaaaaaaa" << QStringList{"10.0.0.1", "10.0.0.2"};
        QTest::newRow("known address becomes newest")
            << QStringList{"aaaaaaaa", "aaaaaaaa", "aaaaaaaa"}
            << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.1"} << "aaaaaaaa"
            << QStringList{"10.0.0.2", "10.0.0.1"};
        QTest::newRow("no address keeps known ones")
            << QStringList{"aaaaaaaa", "aaaaaaaa"} << QStringList{"10.0.0.1", ""} << "aaaaaaaa"
            << QStringList{"10.0.0.1"};
        QTest::newRow("new password forgets old addresses")
            << QStringList{"aaaaaaaa", "aaaaaaaa", "bbbbbbbb"}
            << QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3"} << "bbbbbbbb"
            << QStringList{"10.0.0.3"};

        QStringList passwords;
        QStringList addresses;
        QStringList newest;
        for (int i = 0; i <= PasswordFile::kMaxAddresses; ++i) {
            passwords << "aaaaaaaa";
            addresses << QStringLiteral("10.0.1.%1").arg(i);
        }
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

    // Entries whose line would not read back are refused and change nothing.
    void unstorableEntryRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("address");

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
        QVERIFY(store.remember("dev", "kept1234", "10.0.0.9"));
        const PasswordFile::Entries before = store.entries();
        DebugLines lines;
        QVERIFY(!store.remember(name, password, address));
        QVERIFY(lines.taken().contains("password not remembered: the entry cannot be stored"));
        QCOMPARE(store.entries(), before);
    }

    void saveWritesSortedOwnerOnlyFile()
    {
        const QString path = mDir->filePath("password.txt");
        PasswordStore store(path);
        QVERIFY(store.remember("zeta", "zzzzzzzz"));
        QVERIFY(store.remember("alpha", "aaaaaaaa", "10.0.0.5"));
        QVERIFY(store.remember("mid", "mmmmmmmm", "10.0.0.6"));
        QVERIFY(store.remember("mid", "mmmmmmmm", "10.0.0.7"));
        QVERIFY(store.save());
        QCOMPARE(readAll(path), QByteArray("alpha,aaaaaaaa,10.0.0.5\n"
                                           "mid,mmmmmmmm,10.0.0.6,10.0.0.7\n"
                                           "zeta,zzzzzzzz\n"));
        QCOMPARE(modeBits(path), 0600);

        PasswordStore again(path);
        again.load();
        QCOMPARE(again.entries(), store.entries());
    }

    void saveTightensAndReplacesExistingFile()
    {
        const QString path = mDir->filePath("password.txt");
        writeFile(path, "old,oooooooo\n",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther);
        QCOMPARE(modeBits(path), 0644);
        PasswordStore store(path);
        store.load();
        QVERIFY(store.remember("new", "nnnnnnnn"));
        QVERIFY(store.save());
        QCOMPARE(readAll(path), QByteArray("new,nnnnnnnn\nold,oooooooo\n"));
        QCOMPARE(modeBits(path), 0600);
    }

    void saveOfUnchangedMemoryRewritesFile()
    {
        const QString path = mDir->filePath("password.txt");
        writeFile(path, "dev,dddddddd\r\n\r\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        PasswordStore store(path);
        store.load();
        QVERIFY(store.remember("dev", "dddddddd"));
        QVERIFY(store.save());
        QCOMPARE(readAll(path), QByteArray("dev,dddddddd\n"));
    }

    void saveFailureKeepsMemory()
    {
        const QString path = mDir->filePath("no-such-dir/password.txt");
        PasswordStore store(path);
        QVERIFY(store.remember("dev", "dddddddd"));
        DebugLines lines;
        QVERIFY(!store.save());
        QVERIFY(lines.taken().contains("password.txt open failed!"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(store.entry("dev")->password, QStringLiteral("dddddddd"));
    }

private:
    QScopedPointer<QTemporaryDir> mDir;
};

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
