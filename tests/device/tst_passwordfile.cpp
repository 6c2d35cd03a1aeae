#include "deviceconnection.h"
#include "devicetestsupport.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "socketmanager.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace DeviceTestSupport;

// "password.txt": loading, the rewrite after an accepted password, failed
// rewrites, and passwords kept out of the debug log.
class TestPasswordFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void load_data();
    void load();
    void savedAfterTypedPassword_data();
    void savedAfterTypedPassword();
    void failedRewriteKeepsOldFile_data();
    void failedRewriteKeepsOldFile();
    void noPasswordInDebugLog();
    void entryThatCannotBeOneLineIsNotStored_data();
    void entryThatCannotBeOneLineIsNotStored();

private:
    // The password a search answer from `name` would carry.
    QString rememberedFor(DeviceConnection &connection, const QString &name);

    std::unique_ptr<QTemporaryDir> mDir;
    QString mOldDir;
    mode_t mOldMask = 022;
};

void TestPasswordFile::init()
{
    mOldDir = QDir::currentPath();
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
    QVERIFY(QDir::setCurrent(mDir->path()));
    mOldMask = ::umask(022);
    ::umask(mOldMask);
}

void TestPasswordFile::cleanup()
{
    ::umask(mOldMask);
    QDir::setCurrent(mOldDir);
    mDir.reset();
}

QString TestPasswordFile::rememberedFor(DeviceConnection &connection, const QString &name)
{
    const QString address = QStringLiteral("127.0.9.%1").arg(connection.searchedDevices().size());
    emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer(name, address));
    const int index = connection.findIndexFromSearchedDeviceList(address);
    if (index < 0)
        return QStringLiteral("<not listed>");
    return connection.searchedDevices().at(index).password;
}

void TestPasswordFile::load_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");

    QTest::newRow("no file") << QByteArray() << "dev"
                             << "";
    QTest::newRow("one line") << QByteArray("dev,abcd1234\n") << "dev"
                              << "abcd1234";
    QTest::newRow("later line wins") << QByteArray("dev,first111\nx,y\ndev,second22\n") << "dev"
                                     << "second22";
    QTest::newRow("CR LF line ends") << QByteArray("a,b\r\ndev,abcd1234\r\n") << "dev"
                                     << "abcd1234";
    QTest::newRow("no final line end") << QByteArray("a,b\ndev,abcd1234") << "dev"
                                       << "abcd1234";
    QTest::newRow("comma in password") << QByteArray("dev,ab,cd1234\n") << "dev"
                                       << "ab,cd1234";
    QTest::newRow("zero byte ends the line") << QByteArray("dev,abcd1234\0junk\n", 18) << "dev"
                                             << "abcd1234";
    QTest::newRow("line without comma") << QByteArray("devabcd1234\n") << "devabcd1234"
                                        << "";
    QTest::newRow("UTF-8 name") << QByteArray("Ger\xC3\xA4t,abcd1234\n")
                                << QString::fromUtf8("Ger\xC3\xA4t") << "abcd1234";
    QTest::newRow("name is compared exactly") << QByteArray("Dev,abcd1234\n") << "dev"
                                              << "";
}

void TestPasswordFile::load()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, password);

    if (!content.isNull())
        QVERIFY(writeFile("password.txt", content));
    else
        QTest::ignoreMessage(QtDebugMsg, "password open failed for reading");
    DeviceConnection connection;
    QCOMPARE(rememberedFor(connection, name), password);
    // Loading never changes the file.
    if (content.isNull())
        QVERIFY(!QFile::exists("password.txt"));
    else
        QCOMPARE(readFile("password.txt"), content);
}

void TestPasswordFile::savedAfterTypedPassword_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("first password creates the file")
        << QByteArray() << 0 << QByteArray("mid,mmmmmmmm\n");
    QTest::newRow("others kept, sorted by character code")
        << QByteArray("zeta,zzzzzzzz\nalpha,aaaaaaaa\nBeta,bbbbbbbb\n") << 0644
        << QByteArray("Beta,bbbbbbbb\nalpha,aaaaaaaa\nmid,mmmmmmmm\nzeta,zzzzzzzz\n");
    QTest::newRow("refused entry replaced") << QByteArray("mid,oldoldol\nzeta,zzzzzzzz\n") << 0666
                                            << QByteArray("mid,mmmmmmmm\nzeta,zzzzzzzz\n");
    QTest::newRow("duplicate lines collapse")
        << QByteArray("mid,xxxxxxxx\r\nmid,yyyyyyyy\r\n") << 0604 << QByteArray("mid,mmmmmmmm\n");
}

// A typed password accepted by a searched device is written at once, the
// whole file sorted, readable by its owner only whatever the umask.
void TestPasswordFile::savedAfterTypedPassword()
{
    QFETCH(QByteArray, before);
    QFETCH(int, modeBefore);
    QFETCH(QByteArray, after);

    if (!before.isNull()) {
        QVERIFY(writeFile("password.txt", before));
        QVERIFY(::chmod("password.txt", mode_t(modeBefore)) == 0);
    }
    ::umask(0);

    FakeDevice device("192.168.0.1", 8000);
    device.setHandler(passwordGate("mmmmmmmm", &device));
    QVERIFY(device.listen());

    DeviceConnection connection;
    emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer("mid", "192.168.0.1"));
    QSignalSpy spy(&connection, &DeviceConnection::connectToDeviceResult);
    QString name = "mid";
    QCOMPARE(connection.connectToDeviceBySearchedResult(name), 0);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(spy.at(0).at(0).toInt(), 7);
    QCOMPARE(readFile("password.txt"), before); // nothing written before acceptance

    QCOMPARE(connection.sendPassword("mmmmmmmm"), 0);
    QCOMPARE(readFile("password.txt"), after);
    QCOMPARE(fileMode("password.txt"), 0600);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"password.txt"});
}

void TestPasswordFile::failedRewriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("targetIsDirectory");

    QTest::newRow("write fails (file size limit)") << false;
    QTest::newRow("cannot open (password.txt is a directory)") << true;
}

// A rewrite that fails leaves the old file whole and no temporary file
// behind; the new password is still remembered and saved with the next
// rewrite that works.
void TestPasswordFile::failedRewriteKeepsOldFile()
{
    QFETCH(bool, targetIsDirectory);

    const QByteArray old = "alpha,aaaaaaaa\nzeta,zzzzzzzz\n";
    if (targetIsDirectory)
        QVERIFY(QDir().mkdir("password.txt"));
    else
        QVERIFY(writeFile("password.txt", old));

    if (targetIsDirectory) {
        QTest::ignoreMessage(QtDebugMsg, "password open failed for reading");
        QTest::ignoreMessage(QtDebugMsg, "password.txt open failed!");
    }
    DeviceConnection connection;

    rlimit oldLimit{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &oldLimit) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!targetIsDirectory) {
        rlimit tiny = oldLimit;
        tiny.rlim_cur = 4;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &tiny) == 0);
    }
    connection.savePasswordToFile("mid", "mmmmmmmm");
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{"password.txt"});
    if (targetIsDirectory)
        QVERIFY(QFileInfo("password.txt").isDir());
    else
        QCOMPARE(readFile("password.txt"), old);
    QCOMPARE(rememberedFor(connection, "mid"), QStringLiteral("mmmmmmmm"));

    if (targetIsDirectory)
        QVERIFY(QDir().rmdir("password.txt"));
    connection.savePasswordToFile("other", "oooooooo");
    const QByteArray expected = targetIsDirectory
                                    ? QByteArray("mid,mmmmmmmm\nother,oooooooo\n")
                                    : QByteArray("alpha,aaaaaaaa\nmid,mmmmmmmm\nother,oooooooo\n"
                                                 "zeta,zzzzzzzz\n");
    QCOMPARE(readFile("password.txt"), expected);
    QCOMPARE(fileMode("password.txt"), 0600);
}

// Through a search with a remembered password, its handshake and refusal, a
// typed password and a save, no debug line shows either password.
void TestPasswordFile::noPasswordInDebugLog()
{
    const QString remembered = "Rem3mb3r";
    const QString typed = "Typ3dPw1";
    QVERIFY(writeFile("password.txt", "ORV_120K_A," + remembered.toUtf8() + "\n"));
    FakeDevice device("192.168.0.1", 8000);
    device.setHandler(passwordGate(typed.toUtf8(), &device));
    QVERIFY(device.listen());

    QStringList lines;
    {
        DebugCapture capture;
        DeviceConnection connection;
        emit SocketManager::getInstance()->ssdpSearchResult(
            ssdpAnswer("ORV_120K_A", "192.168.0.1"));
        QSignalSpy spy(&connection, &DeviceConnection::connectToDeviceResult);
        QString name = "ORV_120K_A";
        QCOMPARE(connection.connectToDeviceBySearchedResult(name), 0);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
        QCOMPARE(spy.at(0).at(0).toInt(), 7);
        QCOMPARE(connection.sendPassword(typed), 0);
        connection.savePasswordToFile("ORV_63M_B", remembered);
        lines = capture.lines();
    }
    QCOMPARE(device.passwords(), (QList<QByteArray>{remembered.toUtf8(), typed.toUtf8()}));

    // The expected lines are there, so the capture did see the run.
    QVERIFY(lines.contains("mPasswordMap: ORV_120K_A"));
    QVERIFY(lines.contains("mPasswordMap.contains(deviceItem.name)"));
    QVERIFY(lines.contains("send password"));
    for (const QString &line : qAsConst(lines)) {
        QVERIFY2(!line.contains(remembered), qPrintable(line));
        QVERIFY2(!line.contains(typed), qPrintable(line));
    }
}

void TestPasswordFile::entryThatCannotBeOneLineIsNotStored_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("after");

    const QByteArray other = "other,oooooooo\n";
    QTest::newRow("line feed in the name") << other << "evil\nother"
                                           << "pppppppp" << other;
    QTest::newRow("comma in the name") << other << "other,x"
                                       << "pppppppp" << other;
    QTest::newRow("carriage return in the name") << other << "oth\rer"
                                                 << "pppppppp" << other;
    QTest::newRow("line feed in the password") << other << "mid"
                                               << "pp\nother,xx" << other;
    QTest::newRow("carriage return in the password") << other << "mid"
                                                     << "pppp\rppp" << other;
    QTest::newRow("loaded line without a comma")
        << QByteArray("junk\nother,oooooooo\n") << "mid"
        << "mmmmmmmm" << QByteArray("mid,mmmmmmmm\nother,oooooooo\n");
}

// A device name or password that would not read back as the same single line
// must not turn into an entry for another device on the next start (here
// "other", whose remembered password would be replaced); it stays remembered
// in memory only.
void TestPasswordFile::entryThatCannotBeOneLineIsNotStored()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QByteArray, after);

    QVERIFY(writeFile("password.txt", before));
    {
        DeviceConnection connection;
        connection.savePasswordToFile(name, password);
        QCOMPARE(readFile("password.txt"), after);
        QCOMPARE(rememberedFor(connection, name), password);
    }
    DeviceConnection restarted;
    QCOMPARE(rememberedFor(restarted, "other"), QStringLiteral("oooooooo"));
}

ORVANE_NETWORK_TEST_MAIN(TestPasswordFile)
#include "tst_passwordfile.moc"
