#include "connectresult.h"
#include "debuglines.h"
#include "deviceconnection.h"
#include "devicetestsupport.h"
#include "fakedevice.h"
#include "filesizelimit.h"
#include "netnsguard.h"
#include "socketmanager.h"
#include "workingdir.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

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
    void craftedSearchNameCannotPlantLines_data();
    void craftedSearchNameCannotPlantLines();
    void writerRefusesLinesItCannotReadBack_data();
    void writerRefusesLinesItCannotReadBack();
    void linkNeitherReadNorWritten();

private:
    // The password a search answer from `name` at `address` would carry.
    QString rememberedFor(DeviceConnection &connection, const QString &name,
                          const QString &address = QStringLiteral("192.168.0.1"));

    std::unique_ptr<WorkingDir> mDir;
    mode_t mOldMask = 022;
};

void TestPasswordFile::init()
{
    mDir = std::make_unique<WorkingDir>();
    QVERIFY(mDir->isValid());
    mOldMask = ::umask(022);
    ::umask(mOldMask);
}

void TestPasswordFile::cleanup()
{
    ::umask(mOldMask);
    mDir.reset();
}

QString TestPasswordFile::rememberedFor(DeviceConnection &connection, const QString &name,
                                        const QString &address)
{
    emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer(name, address));
    const int index = connection.findIndexFromSearchedDeviceList(address);
    if (index < 0)
        return QStringLiteral("<not listed>");
    return connection.searchedDevices().at(index).password;
}

void TestPasswordFile::load_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("name");       // announced at 192.168.0.1
    QTest::addColumn<QString>("password");

    QTest::newRow("no file") << QByteArray() << "dev"
                             << "";
    QTest::newRow("one line") << QByteArray("dev,abcd1234,192.168.0.1\n") << "dev"
                              << "abcd1234";
    QTest::newRow("one of its addresses")
        << QByteArray("dev,abcd1234,192.168.2.1,192.168.0.1\n") << "dev"
        << "abcd1234";
    QTest::newRow("later line wins")
        << QByteArray("dev,first111,192.168.0.1\nx,y\ndev,second22,192.168.0.1\n") << "dev"
        << "second22";
    QTest::newRow("CR LF line ends") << QByteArray("a,b\r\ndev,abcd1234,192.168.0.1\r\n") << "dev"
                                     << "abcd1234";
    QTest::newRow("no final line end") << QByteArray("a,b\ndev,abcd1234,192.168.0.1") << "dev"
                                       << "abcd1234";
    QTest::newRow("comma in password") << QByteArray("dev,ab,cd123,192.168.0.1\n") << "dev"
                                       << "ab,cd123";
    QTest::newRow("zero byte ends the line")
        << QByteArray("dev,abcd1234,192.168.0.1\0junk\n", 30) << "dev"
        << "abcd1234";
    QTest::newRow("line without comma") << QByteArray("devabcd1234\n") << "devabcd1234"
                                        << "";
    QTest::newRow("UTF-8 name") << QByteArray("Ger\xC3\xA4t,abcd1234,192.168.0.1\n")
                                << QString::fromUtf8("Ger\xC3\xA4t") << "abcd1234";
    QTest::newRow("name is compared exactly") << QByteArray("Dev,abcd1234,192.168.0.1\n") << "dev"
                                              << "";
    // Regression: a password went to whoever announced a remembered name.
    QTest::newRow("line of an older file: no address known")
        << QByteArray("dev,abcd1234\n") << "dev"
        << "";
    QTest::newRow("known name at another address")
        << QByteArray("dev,abcd1234,192.168.2.1\n") << "dev"
        << "";
    QTest::newRow("later line without address wins")
        << QByteArray("dev,first111,192.168.0.1\ndev,second22\n") << "dev"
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
        << QByteArray() << 0 << QByteArray("mid,mmmmmmmm,192.168.0.1\n");
    QTest::newRow("others kept, sorted by character code")
        << QByteArray("zeta,zzzzzzzz,10.0.0.1\nalpha,aaaaaaaa\nBeta,bbbbbbbb\n") << 0644
        << QByteArray("Beta,bbbbbbbb\nalpha,aaaaaaaa\nmid,mmmmmmmm,192.168.0.1\n"
                      "zeta,zzzzzzzz,10.0.0.1\n");
    QTest::newRow("refused entry replaced")
        << QByteArray("mid,oldoldol,192.168.0.1\nzeta,zzzzzzzz\n") << 0666
        << QByteArray("mid,mmmmmmmm,192.168.0.1\nzeta,zzzzzzzz\n");
    QTest::newRow("duplicate lines collapse") << QByteArray("mid,xxxxxxxx\r\nmid,yyyyyyyy\r\n")
                                              << 0604 << QByteArray("mid,mmmmmmmm,192.168.0.1\n");
    QTest::newRow("older line gets its address")
        << QByteArray("mid,mmmmmmmm\n") << 0600 << QByteArray("mid,mmmmmmmm,192.168.0.1\n");
    QTest::newRow("same password at a new address adds it")
        << QByteArray("mid,mmmmmmmm,192.168.2.1\n") << 0600
        << QByteArray("mid,mmmmmmmm,192.168.2.1,192.168.0.1\n");
    // Regression: a search answer giving this name for another address made
    // the entry take the password typed there.
    QTest::newRow("entry of another address kept")
        << QByteArray("mid,oldoldol,192.168.2.1\n") << 0600
        << QByteArray("mid,oldoldol,192.168.2.1\n");
    QTest::newRow("line that cannot be read back is left out")
        << QByteArray("tab\tname,tttttttt\nzeta,zzzzzzzz\n") << 0600
        << QByteArray("mid,mmmmmmmm,192.168.0.1\nzeta,zzzzzzzz\n");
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

    const std::unique_ptr<FakeDevice> device = gatedDevice("mmmmmmmm");
    QVERIFY(device);

    DeviceConnection connection;
    emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer("mid", "192.168.0.1"));
    QSignalSpy spy(&connection, &DeviceConnection::connectToDeviceResult);
    QString name = "mid";
    QCOMPARE(connection.connectToDeviceBySearchedResult(name), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(spy.at(0).at(0).toInt(), int(ConnectResult::PasswordNeeded));
    QCOMPARE(readFile("password.txt"), before); // nothing written before acceptance

    QCOMPARE(connection.sendPassword("mmmmmmmm"), int(ConnectResult::Connected));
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

    {
        std::unique_ptr<FileSizeLimit> tiny;
        if (!targetIsDirectory) {
            tiny = std::make_unique<FileSizeLimit>(4);
            QVERIFY(tiny->ok());
        }
        connection.savePasswordToFile("mid", "mmmmmmmm", "192.168.0.1");
    }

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
                                    ? QByteArray("mid,mmmmmmmm,192.168.0.1\nother,oooooooo\n")
                                    : QByteArray("alpha,aaaaaaaa\nmid,mmmmmmmm,192.168.0.1\n"
                                                 "other,oooooooo\nzeta,zzzzzzzz\n");
    QCOMPARE(readFile("password.txt"), expected);
    QCOMPARE(fileMode("password.txt"), 0600);
}

// Through a search with a remembered password, its handshake and refusal, a
// typed password and a save, no debug line shows either password.
void TestPasswordFile::noPasswordInDebugLog()
{
    const QString remembered = "Rem3mb3r";
    const QString typed = "Typ3dPw1";
    QVERIFY(writeFile("password.txt", "ORV_120K_A," + remembered.toUtf8() + ",192.168.0.1\n"));
    const std::unique_ptr<FakeDevice> device = gatedDevice(typed.toUtf8());
    QVERIFY(device);

    QStringList lines;
    {
        DebugLines capture(DebugLines::Keep::Everything);
        DeviceConnection connection;
        emit SocketManager::getInstance()->ssdpSearchResult(
            ssdpAnswer("ORV_120K_A", "192.168.0.1"));
        QSignalSpy spy(&connection, &DeviceConnection::connectToDeviceResult);
        QString name = "ORV_120K_A";
        QCOMPARE(connection.connectToDeviceBySearchedResult(name), int(ConnectResult::Started));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
        QCOMPARE(spy.at(0).at(0).toInt(), int(ConnectResult::PasswordNeeded));
        QCOMPARE(connection.sendPassword(typed), int(ConnectResult::Connected));
        connection.savePasswordToFile("ORV_63M_B", remembered);
        lines = capture.taken();
    }
    QCOMPARE(device->passwords(), (QList<QByteArray>{remembered.toUtf8(), typed.toUtf8()}));

    // The expected lines are there, so the capture did see the run.
    QVERIFY(lines.contains("mPasswordMap: ORV_120K_A"));
    QVERIFY(lines.contains("mPasswordMap.contains(deviceItem.name)"));
    QVERIFY(lines.contains("send password"));
    for (const QString &line : qAsConst(lines)) {
        QVERIFY2(!line.contains(remembered), qPrintable(line));
        QVERIFY2(!line.contains(typed), qPrintable(line));
    }
}

void TestPasswordFile::craftedSearchNameCannotPlantLines_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("LF and a line for another device") << "dev\nvictim,AAAAAAAA";
    QTest::newRow("lone CR") << "dev\rvictim,AAAAAAAA";
    QTest::newRow("comma") << "victim,AAAAAAAA";
    QTest::newRow("tab") << "dev\tx";
    QTest::newRow("next line (C1 control)") << QString::fromUtf16(u"dev\u0085x");
}

// Regression: a search answer's name went into "password.txt" as it came,
// so a name holding a line break and a comma planted a password line for
// another device. Such an answer is listed, and connecting to it works, but
// a password typed for it is not remembered.
void TestPasswordFile::craftedSearchNameCannotPlantLines()
{
    QFETCH(QString, name);

    const QByteArray before = "victim,vvvvvvvv,192.168.2.1\n";
    QVERIFY(writeFile("password.txt", before));
    const std::unique_ptr<FakeDevice> device = gatedDevice("pppppppp");
    QVERIFY(device);

    DeviceConnection connection;
    QSignalSpy found(&connection, &DeviceConnection::searchDeviceResult);
    emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer(name, "192.168.0.1"));
    QCOMPARE(found.count(), 1);
    QCOMPARE(found.at(0).at(0).toString(), name);
    QCOMPARE(connection.searchedDevices().size(), 1);

    QSignalSpy spy(&connection, &DeviceConnection::connectToDeviceResult);
    QCOMPARE(connection.connectToDeviceBySearchedResult(name), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(spy.at(0).at(0).toInt(), int(ConnectResult::PasswordNeeded));
    QCOMPARE(connection.sendPassword("pppppppp"), int(ConnectResult::Connected));
    QCOMPARE(readFile("password.txt"), before);
}

void TestPasswordFile::writerRefusesLinesItCannotReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");

    QTest::newRow("CR LF and comma in name") << "x\r\ny,z"
                                             << "pppppppp";
    QTest::newRow("name plants a line") << "dev\nalpha,AAAAAAAA"
                                        << "pppppppp";
    QTest::newRow("comma in name") << "alpha,AAAAAAAA"
                                   << "pppppppp";
    QTest::newRow("empty name") << ""
                                << "pppppppp";
    QTest::newRow("line break in password") << "dev"
                                            << "ppp\nalpha,AAAAAAAA";
    QTest::newRow("CR at the end of the password") << "dev"
                                                   << "ppppppp\r";
}

// Regression: the writer put any name and password on a line, so the file
// read back other entries than the ones remembered. What it cannot store is
// neither written nor kept in memory, and the other entries stay whole.
void TestPasswordFile::writerRefusesLinesItCannotReadBack()
{
    QFETCH(QString, name);
    QFETCH(QString, password);

    const QByteArray before = "alpha,aaaaaaaa,192.168.0.1\n";
    QVERIFY(writeFile("password.txt", before));
    DeviceConnection connection;
    connection.savePasswordToFile(name, password);
    QCOMPARE(readFile("password.txt"), before);

    // The next save that works still shows nothing of the refused entry.
    connection.savePasswordToFile("zeta", "zzzzzzzz");
    QCOMPARE(readFile("password.txt"), before + "zeta,zzzzzzzz\n");
    QCOMPARE(rememberedFor(connection, "alpha"), QStringLiteral("aaaaaaaa"));
}

// Regression: "password.txt" as a symbolic link was read, and rewritten
// through the link. Now the file it points to is left alone, its passwords
// are not offered, and the user is told.
void TestPasswordFile::linkNeitherReadNorWritten()
{
    QVERIFY(writeFile("elsewhere", "mid,mmmmmmmm,192.168.0.1\n"));
    QVERIFY(::chmod("elsewhere", 0644) == 0);
    QVERIFY(QFile::link("elsewhere", "password.txt"));

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("password.txt is a symbolic link or not a plain file"));
    DeviceConnection connection;
    QCOMPARE(rememberedFor(connection, "mid"), QString());

    QSignalSpy problems(&connection, &DeviceConnection::passwordFileProblem);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("password.txt is a symbolic link or not a plain file"));
    connection.savePasswordToFile("new", "nnnnnnnn", "192.168.0.2");
    QCOMPARE(problems.count(), 1);
    QVERIFY(problems.at(0).at(0).toString().contains("symbolic link"));
    QCOMPARE(readFile("elsewhere"), QByteArray("mid,mmmmmmmm,192.168.0.1\n"));
    QCOMPARE(fileMode("elsewhere"), 0644);
    QVERIFY(QFileInfo("password.txt").isSymLink());
    // Still offered for the rest of this run.
    QCOMPARE(rememberedFor(connection, "new", "192.168.0.2"), QStringLiteral("nnnnnnnn"));
}

ORVANE_NETWORK_TEST_MAIN(TestPasswordFile)
#include "tst_passwordfile.moc"
