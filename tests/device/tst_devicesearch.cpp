/*
 * Checks how DeviceConnection finds devices by search and lists them. One test sends a real search
 * with searchDevice and has SsdpResponder answer it. The others emit SocketManager's
 * ssdpSearchResult signal directly with answer texts; the connection decodes each answer, emits
 * searchDeviceResult with the name and keeps a DeviceItem in searchedDevices. Further tests cover
 * which remembered passwords from password.txt are attached to items, connecting to a searched
 * name whose remembered line has no address, and finding list indexes by address.
 */
#include "connectresult.h"
#include "deviceconnection.h"
#include "devicetestsupport.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "socketmanager.h"
#include "ssdpresponder.h"
#include "workingdir.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace DeviceTestSupport;

class TestDeviceSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchListsEachDeviceOnce();
    void answerDecoding_data();
    void answerDecoding();
    void rememberedPasswordTakenIntoItem();
    void impostorAnsweringSearchGetsNoPassword();
    void findIndexByAddress_data();
    void findIndexByAddress();

private:
    std::unique_ptr<WorkingDir> mDir;
};

void TestDeviceSearch::init()
{
    mDir = std::make_unique<WorkingDir>();
    QVERIFY(mDir->isValid());
}

void TestDeviceSearch::cleanup()
{
    mDir.reset();
}

// Devices on the group answer all six requests of a search; each is listed
// and signalled once, and answers lacking a line add nothing. A new search
// starts a new list.
void TestDeviceSearch::searchListsEachDeviceOnce()
{
    // Of the four answers only the first and the fourth have both a SERVER and a LOCATION line, so
    // two devices are expected, in answer order.
    SsdpResponder devices({ssdpAnswer("ORV_63M_A", "192.168.2.1").toUtf8(),
                           "HTTP/1.1 200 OK\r\nSERVER:ORV_NOLOC\r\n\r\n",
                           "HTTP/1.1 200 OK\r\nLOCATION:192.168.0.1\r\n\r\n",
                           ssdpAnswer("ORV_120R_B", "192.168.0.1").toUtf8()});
    QVERIFY(devices.start());

    DeviceConnection connection;
    QSignalSpy found(&connection, &DeviceConnection::searchDeviceResult);
    QCOMPARE(connection.searchDevice(), int(ExchangeResult::Ok));
    QVERIFY(devices.requestCount() >= 2); // more than one request was answered
    // Answers arrive after searchDevice returns, so the count is polled for up to 2000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 2, 2000);
    QCOMPARE(found.at(0).at(0).toString(), QStringLiteral("ORV_63M_A"));
    QCOMPARE(found.at(1).at(0).toString(), QStringLiteral("ORV_120R_B"));
    const QList<DeviceItem> list = connection.searchedDevices();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).name, QStringLiteral("ORV_63M_A"));
    QCOMPARE(list.at(0).address, QStringLiteral("192.168.2.1"));
    QCOMPARE(list.at(1).name, QStringLiteral("ORV_120R_B"));
    QCOMPARE(list.at(1).address, QStringLiteral("192.168.0.1"));

    found.clear();
    // Had the list been appended to, the second search would leave four items instead of two.
    QCOMPARE(connection.searchDevice(), int(ExchangeResult::Ok));
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 2, 2000);
    QCOMPARE(connection.searchedDevices().size(), 2);
}

void TestDeviceSearch::answerDecoding_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("addresses");

    QTest::newRow("full answer") << QStringList{"SERVER:dev1\r\nLOCATION:192.168.0.1\r\n"}
                                 << QStringList{"dev1"} << QStringList{"192.168.0.1"};
    QTest::newRow("lines in any order, no final CRLF")
        << QStringList{"LOCATION:192.168.0.1\r\nX: y\r\nSERVER:dev1"} << QStringList{"dev1"}
        << QStringList{"192.168.0.1"};
    QTest::newRow("same device twice")
        << QStringList{"SERVER:dev1\r\nLOCATION:192.168.0.1", "SERVER:dev1\r\nLOCATION:192.168.0.9"}
        << QStringList{"dev1"} << QStringList{"192.168.0.1"};
    QTest::newRow("two devices") << QStringList{"SERVER:dev1\r\nLOCATION:192.168.0.1",
                                                "SERVER:dev2\r\nLOCATION:192.168.0.2"}
                                 << QStringList{"dev1", "dev2"}
                                 << QStringList{"192.168.0.1", "192.168.0.2"};
    // An answer is listed only when it has both a SERVER and a LOCATION line and the name is not
    // empty.
    QTest::newRow("no LOCATION") << QStringList{"SERVER:dev1\r\nST: x\r\n"} << QStringList{}
                                 << QStringList{};
    QTest::newRow("no SERVER") << QStringList{"LOCATION:192.168.0.1\r\n"} << QStringList{}
                               << QStringList{};
    QTest::newRow("empty name") << QStringList{"SERVER:\r\nLOCATION:192.168.0.1"} << QStringList{}
                                << QStringList{};
    QTest::newRow("keys are case-sensitive")
        << QStringList{"server:dev1\r\nlocation:192.168.0.1"} << QStringList{} << QStringList{};
    QTest::newRow("later line wins")
        << QStringList{"SERVER:old\r\nLOCATION:192.168.0.1\r\nSERVER:new\r\nLOCATION:192.168.0.2"}
        << QStringList{"new"} << QStringList{"192.168.0.2"};
    QTest::newRow("nothing trimmed") << QStringList{"SERVER: dev1 \r\nLOCATION:192.168.0.1"}
                                     << QStringList{" dev1 "} << QStringList{"192.168.0.1"};
    QTest::newRow("bare LF is no line break")
        << QStringList{"SERVER:dev1\nLOCATION:192.168.0.1"} << QStringList{} << QStringList{};
    // Regression: these were dropped from the list. They are listed as they
    // came; only their password is never written into "password.txt".
    QTest::newRow("comma in name") << QStringList{"SERVER:a,b\r\nLOCATION:192.168.0.1"}
                                   << QStringList{"a,b"} << QStringList{"192.168.0.1"};
    QTest::newRow("LF and a planted line in name")
        << QStringList{"SERVER:dev\nvictim,AAAAAAAA\r\nLOCATION:192.168.0.1"}
        << QStringList{"dev\nvictim,AAAAAAAA"} << QStringList{"192.168.0.1"};
    QTest::newRow("control character in name")
        << QStringList{"SERVER:dev\x01\r\nLOCATION:192.168.0.1"} << QStringList{"dev\x01"}
        << QStringList{"192.168.0.1"};
    QTest::newRow("comma in address") << QStringList{"SERVER:dev\r\nLOCATION:192.168.0.1,x"}
                                      << QStringList{"dev"} << QStringList{"192.168.0.1,x"};
    // The first answer lacks LOCATION and is not listed, so its name does not count as already
    // seen when the full answer follows.
    QTest::newRow("incomplete answer does not block a later full one")
        << QStringList{"SERVER:dev1\r\n", "SERVER:dev1\r\nLOCATION:192.168.0.1"}
        << QStringList{"dev1"} << QStringList{"192.168.0.1"};
}

void TestDeviceSearch::answerDecoding()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, names);
    QFETCH(QStringList, addresses);

    DeviceConnection connection;
    QSignalSpy found(&connection, &DeviceConnection::searchDeviceResult);
    // Emitting the singleton's signal hands each answer text to the connection without sending a
    // search.
    for (const QString &answer : answers)
        emit SocketManager::getInstance()->ssdpSearchResult(answer);

    QStringList signalled;
    for (const QList<QVariant> &args : found)
        signalled.append(args.at(0).toString());
    QCOMPARE(signalled, names);

    QStringList listedNames;
    QStringList listedAddresses;
    for (const DeviceItem &item : connection.searchedDevices()) {
        listedNames.append(item.name);
        listedAddresses.append(item.address);
        // No password.txt is written in this test, so no item may carry a password.
        QVERIFY(item.password.isEmpty());
    }
    QCOMPARE(listedNames, names);
    QCOMPARE(listedAddresses, addresses);
}

void TestDeviceSearch::rememberedPasswordTakenIntoItem()
{
    // Each line holds a name, a password and an address. A password is taken only when both the
    // name and the found address match one line, as for dev1 at 192.168.0.1.
    QVERIFY(writeFile("password.txt", "dev1,abcd1234,192.168.0.1\ndev2,yyyy8888,192.168.0.1\n"
                                      "dev3,zzzz9999,192.168.0.3\n"));
    DeviceConnection connection;
    emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer("dev1", "192.168.0.1"));
    emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer("dev2", "192.168.0.2"));
    emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer("dev4", "192.168.0.3"));

    const QList<DeviceItem> list = connection.searchedDevices();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).password, QStringLiteral("abcd1234"));
    // Known name, but not where it accepted the password.
    QCOMPARE(list.at(1).password, QString());
    // Known address, other name.
    QCOMPARE(list.at(2).password, QString());
}

// Regression: another machine answering the search with a remembered name
// received that device's password. Here it answers a real search, with the
// password file as older versions left it (no addresses).
void TestDeviceSearch::impostorAnsweringSearchGetsNoPassword()
{
    // This line has a name and a password but no address, and the name matches the search answer
    // below.
    QVERIFY(writeFile("password.txt", "ORV_63M_A,abcd1234\n"));
    SsdpResponder impostor({ssdpAnswer("ORV_63M_A", "192.168.0.1").toUtf8()});
    QVERIFY(impostor.start());
    const std::unique_ptr<FakeDevice> device = gatedDevice("abcd1234");
    QVERIFY(device);

    DeviceConnection connection;
    QSignalSpy found(&connection, &DeviceConnection::searchDeviceResult);
    QCOMPARE(connection.searchDevice(), int(ExchangeResult::Ok));
    QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 2000);
    QSignalSpy spy(&connection, &DeviceConnection::connectToDeviceResult);
    QString name = "ORV_63M_A";
    // The connect call only starts the attempt. The result signal must then report that a password
    // is needed, because the name-only line is not applied.
    QCOMPARE(connection.connectToDeviceBySearchedResult(name), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(spy.at(0).at(0).toInt(), int(ConnectResult::PasswordNeeded));
    // The connection does reach the device once; the checks that follow show that nothing was sent
    // on it.
    QVERIFY(device->waitForConnections(1, 2000));
    QCOMPARE(device->connectionCount(), 1);
    QCOMPARE(device->received(0), QByteArray());
    QVERIFY(device->passwords().isEmpty());
}

void TestDeviceSearch::findIndexByAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("index");

    QTest::newRow("first") << "192.168.0.1" << 0;
    QTest::newRow("shared address: first device") << "192.168.0.2" << 1;
    QTest::newRow("trailing space") << "192.168.0.1 " << -1;
    QTest::newRow("longer address") << "192.168.0.10" << 3;
    QTest::newRow("unknown") << "127.0.0.9" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestDeviceSearch::findIndexByAddress()
{
    QFETCH(QString, address);
    QFETCH(int, index);

    DeviceConnection connection;
    // Four distinct names are used because an answer repeating a listed name is dropped. b and c
    // share an address to test which index is returned.
    for (const auto &[name, addr] : {std::pair<const char *, const char *>{"a", "192.168.0.1"},
                                     {"b", "192.168.0.2"},
                                     {"c", "192.168.0.2"},
                                     {"d", "192.168.0.10"}})
        emit SocketManager::getInstance()->ssdpSearchResult(ssdpAnswer(name, addr));
    // A shared address does not merge items, so all four are listed.
    QCOMPARE(connection.searchedDevices().size(), 4);
    QCOMPARE(connection.findIndexFromSearchedDeviceList(address), index);
}

ORVANE_NETWORK_TEST_MAIN(TestDeviceSearch)
#include "tst_devicesearch.moc"
