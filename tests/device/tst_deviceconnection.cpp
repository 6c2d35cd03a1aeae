/*
 * Tests DeviceConnection's three ways of connecting: normal mode by model, a typed address in net
 * mode, and a device picked from search results. It checks the order of connectToDeviceResult
 * values, the bytes the fake device receives on each connection, and how password.txt is read and
 * rewritten. init gives each test a fresh WorkingDir, and cleanup destroys the connection before
 * that directory. announce injects a search answer through the SocketManager singleton, so the
 * connection alive at that moment records the device as found.
 */
#include "connectresult.h"
#include "debuglines.h"
#include "deviceconnection.h"
#include "devicetestsupport.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "socketmanager.h"
#include "workingdir.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace DeviceTestSupport;

// Connecting in the three ways, with the results the page acts on. Each
// test runs in a working directory of its own, so "password.txt" starts as
// the test makes it.
class TestDeviceConnection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void normalMode_data();
    void normalMode();
    void typedAddressAsksForPassword();
    void rememberedPasswordAccepted();
    void rememberedPasswordOnlyWhereAccepted_data();
    void rememberedPasswordOnlyWhereAccepted();
    void refusedRememberedThenTyped_data();
    void refusedRememberedThenTyped();
    void nameNotSearchedFailsAtOnce();
    void refusedAttemptThenConnect_data();
    void refusedAttemptThenConnect();
    void debugLines_data();
    void debugLines();

private:
    // Puts a searched device into the list as if it had answered a search.
    void announce(const QString &name, const QString &address);

    // Created anew in init for each test, so a password.txt written by one row never reaches the
    // next.
    std::unique_ptr<WorkingDir> mDir;
    std::unique_ptr<DeviceConnection> mConnection;
};

void TestDeviceConnection::init()
{
    mDir = std::make_unique<WorkingDir>();
    QVERIFY(mDir->isValid());
}

void TestDeviceConnection::cleanup()
{
    // The connection goes first, while its working directory still exists.
    mConnection.reset();
    mDir.reset();
}

void TestDeviceConnection::announce(const QString &name, const QString &address)
{
    // Emitted on the shared singleton, so it reaches whichever DeviceConnection exists at the
    // time; each test creates exactly one before announcing.
    emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer(name, address));
}

void TestDeviceConnection::normalMode_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("resolution");

    // Each model fixes the hotspot address the device is expected at and the resolution reported
    // for it.
    QTest::newRow("63M") << "63M"
                         << "192.168.2.1"
                         << "720x720";
    QTest::newRow("120M") << "120M"
                          << "192.168.43.1"
                          << "1024x1024";
    QTest::newRow("120K") << "120K"
                          << "192.168.0.1"
                          << "768x768";
}

// The hotspot address comes from the model and no password is sent: the
// first bytes the device sees are those of the first request.
void TestDeviceConnection::normalMode()
{
    QFETCH(QString, model);
    QFETCH(QString, address);
    QFETCH(QString, resolution);

    FakeDevice device(address, 8000);
    device.setControlResponder(FakeDevice::echoHead(QByteArray("\x01\x02", 2)));
    QVERIFY(device.listen());

    mConnection = std::make_unique<DeviceConnection>();
    QSignalSpy spy(mConnection.get(), &DeviceConnection::connectToDeviceResult);
    QCOMPARE(mConnection->connectToDeviceInNormalMode(model), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(results(spy), QList<int>{ConnectResult::Connected});
    // 1 is normal mode here; the net-mode attempts further down report 2.
    QCOMPARE(mConnection->deviceWorkingMode(), 1);
    QVERIFY(mConnection->isDeviceConnected());
    QCOMPARE(mConnection->getDeviceIpAddress(), address);
    QCOMPARE(mConnection->getDeviceInfo().resolustion(), resolution);

    QByteArray answer;
    // This state request is the first traffic the client sends; the exact six bytes checked below
    // show that no password went ahead of it.
    QCOMPARE(mConnection->getDeviceStateData(answer), int(ExchangeResult::Ok));
    QCOMPARE(device.connectionCount(), 1);
    QCOMPARE(device.received(0), QByteArray("\x05\x35\xA4\x0A\x00\x00", 6));
    // A later request adds no connection result.
    QCOMPARE(spy.count(), 1);
}

// An address that no search found has no remembered password: the page is
// asked for one, and a typed password that works is not remembered.
void TestDeviceConnection::typedAddressAsksForPassword()
{
    // The device answers "1" only to the password abcd1234.
    const std::unique_ptr<FakeDevice> device = gatedDevice("abcd1234");
    QVERIFY(device);

    mConnection = std::make_unique<DeviceConnection>();
    QSignalSpy spy(mConnection.get(), &DeviceConnection::connectToDeviceResult);
    mConnection->connectToDeviceInNetMode("192.168.0.1", "120R");
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    // The attempt stops at PasswordNeeded without sending anything, which the empty first
    // connection confirms below.
    QCOMPARE(results(spy), QList<int>{ConnectResult::PasswordNeeded});
    QCOMPARE(mConnection->deviceWorkingMode(), 2);
    QVERIFY(!mConnection->isDeviceConnected());
    // The resolution comes from the typed model before any connection is made.
    QCOMPARE(mConnection->getDeviceInfo().resolustion(), QStringLiteral("1024x1024"));

    QCOMPARE(mConnection->sendPassword("abcd1234"), int(ConnectResult::Connected));
    QCOMPARE(results(spy), (QList<int>{ConnectResult::PasswordNeeded, ConnectResult::Connected}));
    QVERIFY(mConnection->isDeviceConnected());
    // The password goes on a fresh connection; the first one saw nothing.
    QCOMPARE(device->connectionCount(), 2);
    QCOMPARE(device->received(0), QByteArray());
    QCOMPARE(device->received(1), QByteArray("abcd1234"));
    // A typed password that worked is not written to password.txt.
    QVERIFY(!QFile::exists("password.txt"));
}

void TestDeviceConnection::rememberedPasswordAccepted()
{
    // A line holds name, password, then the addresses where that password was accepted.
    QVERIFY(writeFile("password.txt", "ORV_120K_A,abcd1234,192.168.0.1\n"));
    const std::unique_ptr<FakeDevice> device = gatedDevice("abcd1234");
    QVERIFY(device);

    mConnection = std::make_unique<DeviceConnection>();
    announce("ORV_120K_A", "192.168.0.1");
    QCOMPARE(mConnection->searchedDevices().size(), 1);
    // The announce fills in the search entry's password from the file, matched by name and
    // address.
    QCOMPARE(mConnection->searchedDevices().at(0).password, QStringLiteral("abcd1234"));

    QSignalSpy spy(mConnection.get(), &DeviceConnection::connectToDeviceResult);
    QString name = "ORV_120K_A";
    QCOMPARE(mConnection->connectToDeviceBySearchedResult(name), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(results(spy), QList<int>{ConnectResult::Connected});
    QVERIFY(mConnection->isDeviceConnected());
    QCOMPARE(mConnection->getDeviceIpAddress(), QStringLiteral("192.168.0.1"));
    QCOMPARE(mConnection->getDeviceInfo().ssid(), name);
    QCOMPARE(mConnection->getDeviceInfo().resolustion(), QStringLiteral("768x768"));
    QCOMPARE(device->connectionCount(), 1);
    // The remembered password is the first thing on the only connection.
    QCOMPARE(device->received(0), QByteArray("abcd1234"));
}

void TestDeviceConnection::rememberedPasswordOnlyWhereAccepted_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("typed"); // typed address instead of the search list
    QTest::addColumn<int>("expected");
    QTest::addColumn<QByteArray>("onWire");

    QTest::newRow("accepted here before")
        << QByteArray("ORV_120K_A,abcd1234,192.168.0.1\n") << false << int(ConnectResult::Connected)
        << QByteArray("abcd1234");
    QTest::newRow("accepted at one of its addresses")
        << QByteArray("ORV_120K_A,abcd1234,192.168.2.1,192.168.0.1\n") << false
        << int(ConnectResult::Connected) << QByteArray("abcd1234");
    QTest::newRow("typed address accepted before")
        << QByteArray("ORV_120K_A,abcd1234,192.168.0.1\n") << true << int(ConnectResult::Connected)
        << QByteArray("abcd1234");
    // Regression: the password went to any address that announced the name.
    QTest::newRow("known name at another address")
        << QByteArray("ORV_120K_A,abcd1234,192.168.2.1\n") << false
        << int(ConnectResult::PasswordNeeded) << QByteArray();
    // A line without any address never authorises sending its password.
    QTest::newRow("line of an older file, no address known")
        << QByteArray("ORV_120K_A,abcd1234\n") << false << int(ConnectResult::PasswordNeeded)
        << QByteArray();
    QTest::newRow("typed address of a device announcing a known name")
        << QByteArray("ORV_120K_A,abcd1234,192.168.2.1\n") << true
        << int(ConnectResult::PasswordNeeded) << QByteArray();
    QTest::newRow("typed address, older line")
        << QByteArray("ORV_120K_A,abcd1234\n") << true << int(ConnectResult::PasswordNeeded)
        << QByteArray();
}

// The device at 192.168.0.1 announces a remembered name. Its remembered
// password is sent only when it accepted it at this address before;
// otherwise the user is asked and the device sees no password.
void TestDeviceConnection::rememberedPasswordOnlyWhereAccepted()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, typed);
    QFETCH(int, expected);
    QFETCH(QByteArray, onWire);

    QVERIFY(writeFile("password.txt", file));
    const std::unique_ptr<FakeDevice> device = gatedDevice("abcd1234");
    QVERIFY(device);

    mConnection = std::make_unique<DeviceConnection>();
    announce("ORV_120K_A", "192.168.0.1");
    QCOMPARE(mConnection->searchedDevices().size(), 1);
    QSignalSpy spy(mConnection.get(), &DeviceConnection::connectToDeviceResult);
    // A typed address of a device that was also announced uses the same address check as the
    // search path.
    if (typed) {
        mConnection->connectToDeviceInNetMode("192.168.0.1", "120K");
    } else {
        QString name = "ORV_120K_A";
        QCOMPARE(mConnection->connectToDeviceBySearchedResult(name), int(ConnectResult::Started));
    }
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(results(spy), QList<int>{expected});
    QCOMPARE(mConnection->isDeviceConnected(), expected == ConnectResult::Connected);
    // The device thread may count the connection after the client saw it up.
    QVERIFY(device->waitForConnections(1, 2000));
    QCOMPARE(device->connectionCount(), 1);
    // Retried because the device thread may record the bytes after the client has already seen the
    // result.
    QTRY_COMPARE_WITH_TIMEOUT(device->received(0), onWire, 1000);
    // The file is left as it was in every row, including the rows that connected.
    QCOMPARE(readFile("password.txt"), file);
}

void TestDeviceConnection::refusedRememberedThenTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("silent"); // the device does not answer the typed password
    QTest::addColumn<int>("expected");
    QTest::addColumn<QByteArray>("onWire"); // what the second connection carries

    // The gate accepts newpass1; the first connection always carries the remembered oldpass1 and
    // is refused.
    QTest::newRow("accepted") << "newpass1" << false << int(ConnectResult::Connected)
                              << QByteArray("newpass1");
    QTest::newRow("refused") << "wrongpw1" << false << int(ConnectResult::PasswordRefused)
                             << QByteArray("wrongpw1");
    // Passwords of seven or nine characters are refused without being sent: the second connection
    // carries nothing.
    QTest::newRow("seven characters")
        << "newpass" << false << int(ConnectResult::PasswordRefused) << QByteArray();
    QTest::newRow("nine characters")
        << "newpass12" << false << int(ConnectResult::PasswordRefused) << QByteArray();
    // The gate stays silent from the second connection on, so the typed password goes out but gets
    // no answer.
    QTest::newRow("no answer") << "newpass1" << true << int(ConnectResult::NoAnswer)
                               << QByteArray("newpass1");
}

void TestDeviceConnection::refusedRememberedThenTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, silent);
    QFETCH(int, expected);
    QFETCH(QByteArray, onWire);

    const QByteArray oldFile = "ORV_120R_X,oldpass1,192.168.0.1\n";
    QVERIFY(writeFile("password.txt", oldFile));
    const std::unique_ptr<FakeDevice> device = gatedDevice("newpass1", silent ? 1 : -1);
    QVERIFY(device);

    mConnection = std::make_unique<DeviceConnection>();
    announce("ORV_120R_X", "192.168.0.1");
    QSignalSpy spy(mConnection.get(), &DeviceConnection::connectToDeviceResult);
    QString name = "ORV_120R_X";
    QCOMPARE(mConnection->connectToDeviceBySearchedResult(name), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(results(spy), QList<int>{ConnectResult::PasswordNeeded});
    // The remembered password was tried first, on the first connection, and refused.
    QCOMPARE(device->received(0), QByteArray("oldpass1"));
    QVERIFY(!mConnection->isDeviceConnected());

    // sendPassword returns the same value it emits as the second result.
    QCOMPARE(mConnection->sendPassword(typed), expected);
    QCOMPARE(results(spy), (QList<int>{ConnectResult::PasswordNeeded, expected}));
    QCOMPARE(mConnection->isDeviceConnected(), expected == ConnectResult::Connected);
    // Every row opens a second connection, including the rows whose password is refused before
    // sending.
    QTRY_COMPARE_WITH_TIMEOUT(device->connectionCount(), 2, 2000);
    QCOMPARE(device->received(1), onWire);

    // Only an accepted password replaces the remembered one, both in the search list and in the
    // file, keeping the address.
    const bool remembered = expected == ConnectResult::Connected;
    QCOMPARE(mConnection->searchedDevices().at(0).password,
             remembered ? QStringLiteral("newpass1") : QStringLiteral("oldpass1"));
    QCOMPARE(readFile("password.txt"),
             remembered ? QByteArray("ORV_120R_X,newpass1,192.168.0.1\n") : oldFile);
}

// A name the last search did not list leaves the address empty: result 2 at
// once, and the still running time-out adds 3. Connected stays true.
void TestDeviceConnection::nameNotSearchedFailsAtOnce()
{
    FakeDevice device("192.168.2.1", 8000);
    device.setControlResponder(FakeDevice::echoHead());
    QVERIFY(device.listen());

    mConnection = std::make_unique<DeviceConnection>();
    QSignalSpy spy(mConnection.get(), &DeviceConnection::connectToDeviceResult);
    QCOMPARE(mConnection->connectToDeviceInNormalMode("63K"), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(results(spy), QList<int>{ConnectResult::Connected});

    // A different name is announced, so the search list is not empty yet lacks the requested one.
    announce("ORV_63M_B", "192.168.2.1");
    QString name = "ORV_63M_A";
    QElapsedTimer clock;
    clock.start();
    // Returned and emitted at once, without waiting for the time-out.
    QCOMPARE(mConnection->connectToDeviceBySearchedResult(name), int(ConnectResult::NoAddress));
    QCOMPARE(results(spy), (QList<int>{ConnectResult::Connected, ConnectResult::NoAddress}));
    QVERIFY(mConnection->getDeviceIpAddress().isEmpty());
    // The earlier connection is still reported as up even though the address is now empty.
    QVERIFY(mConnection->isDeviceConnected());

    // About five seconds later the failed attempt's time-out adds NoAnswer, so three results in
    // all.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 7000);
    QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(results(spy), (QList<int>{ConnectResult::Connected, ConnectResult::NoAddress,
                                       ConnectResult::NoAnswer}));
    QVERIFY(mConnection->isDeviceConnected());
    // The failed attempt never opened a connection of its own.
    QCOMPARE(device.connectionCount(), 1);
}

void TestDeviceConnection::refusedAttemptThenConnect_data()
{
    QTest::addColumn<bool>("bySearch");

    QTest::newRow("unknown search name") << true;
    QTest::newRow("empty typed address") << false;
}

// A refused attempt stays attached to the connection notice; the next
// attempt must still end with exactly one result when it connects.
void TestDeviceConnection::refusedAttemptThenConnect()
{
    QFETCH(bool, bySearch);

    FakeDevice device("192.168.2.1", 8000);
    device.setControlResponder(FakeDevice::echoHead());
    QVERIFY(device.listen());

    mConnection = std::make_unique<DeviceConnection>();
    QSignalSpy spy(mConnection.get(), &DeviceConnection::connectToDeviceResult);
    if (bySearch) {
        QString name = "nobody";
        // Both kinds of refused start give NoAddress at once, without any connection.
        QCOMPARE(mConnection->connectToDeviceBySearchedResult(name), int(ConnectResult::NoAddress));
    } else {
        mConnection->connectToDeviceInNetMode(QString(), "63M");
    }
    QCOMPARE(results(spy), QList<int>{ConnectResult::NoAddress});
    // The refused attempt has already switched the working mode to net mode.
    QCOMPARE(mConnection->deviceWorkingMode(), 2);

    QCOMPARE(mConnection->connectToDeviceInNormalMode("63M"), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 4000);
    // The next attempt ends with exactly one result: the refused attempt neither repeats its
    // result nor adds a second Connected.
    QCOMPARE(results(spy), (QList<int>{ConnectResult::NoAddress, ConnectResult::Connected}));
    QTRY_COMPARE_WITH_TIMEOUT(device.connectionCount(), 1, 2000);
}

void TestDeviceConnection::debugLines_data()
{
    QTest::addColumn<int>("way"); // 0 normal mode, 1 typed address, 2 searched device
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("normal mode") << 0
                                 << QStringList{"Tesk: SocketManager::connectToHost",
                                                "ip: \"192.168.0.1\" port: 8000",
                                                "Tesk: SocketManager::onHostConnected",
                                                "DeviceConnection::onDeviceConnected"};
    QTest::newRow("typed address")
        << 1
        << QStringList{"Tesk: ip: 192.168.0.1 device version: 120R",
                       "Tesk: SocketManager::connectToHost", "ip: \"192.168.0.1\" port: 8000",
                       "Tesk: SocketManager::onHostConnected",
                       "DeviceConnection::onDeviceConnected"};
    QTest::newRow("searched device, remembered password")
        << 2
        << QStringList{"mPasswordMap.contains(deviceItem.name)",
                       "Tesk: SocketManager::connectToHost",
                       "ip: \"192.168.0.1\" port: 8000",
                       "Tesk: SocketManager::onHostConnected",
                       "DeviceConnection::onDeviceConnected",
                       "send password",
                       "Tesk: auth is OK!"};
}

// Lines of one attempt, in order; none carries the password.
void TestDeviceConnection::debugLines()
{
    QFETCH(int, way);
    QFETCH(QStringList, lines);

    // Every row uses the same file and gated device. Only way 2 uses the remembered password; way
    // 0 reaches the same device through the 120K hotspot address.
    QVERIFY(writeFile("password.txt", "ORV_120K_A,abcd1234,192.168.0.1\n"));
    const std::unique_ptr<FakeDevice> device = gatedDevice("abcd1234");
    QVERIFY(device);
    mConnection = std::make_unique<DeviceConnection>();
    QSignalSpy spy(mConnection.get(), &DeviceConnection::connectToDeviceResult);

    QStringList logged;
    {
        // Lines are taken inside this scope once the first result is seen, so anything logged
        // later is not compared.
        DebugLines capture(DebugLines::Keep::Everything);
        if (way == 0) {
            QCOMPARE(mConnection->connectToDeviceInNormalMode("120K"), int(ConnectResult::Started));
        } else if (way == 1) {
            mConnection->connectToDeviceInNetMode("192.168.0.1", "120R");
        } else {
            announce("ORV_120K_A", "192.168.0.1");
            QString name = "ORV_120K_A";
            QCOMPARE(mConnection->connectToDeviceBySearchedResult(name),
                     int(ConnectResult::Started));
        }
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
        logged = capture.taken();
    }
    // Only the typed address stops at PasswordNeeded, because nothing is remembered for it.
    QCOMPARE(results(spy),
             QList<int>{way == 1 ? ConnectResult::PasswordNeeded : ConnectResult::Connected});
    // The expected lists contain no password text, so an exact match shows that no line carries
    // it.
    QCOMPARE(logged, lines);
}

ORVANE_NETWORK_TEST_MAIN(TestDeviceConnection)
#include "tst_deviceconnection.moc"
