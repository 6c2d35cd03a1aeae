// Many simulated devices from one process: each on its own address with its
// own ports, name and data folder; faults given to some of them by pattern;
// media kept as hashes only; and the option errors.
#include "devicesimtest.h"
#include "netnsguard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QSet>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

using namespace DeviceSimTestData;

namespace {

// Loopback holds the whole 127/8 range: these need no address set up.
const QStringList Addresses{QStringLiteral("127.0.3.1"), QStringLiteral("127.0.3.2"),
                            QStringLiteral("127.0.3.3")};

bool connectAt(QTcpSocket &socket, const QString &address, quint16 port)
{
    socket.connectToHost(address, port);
    return socket.waitForConnected(3000);
}

} // namespace

class TestDeviceSimMany : public DeviceSimTest
{
    Q_OBJECT

private slots:
    void badOptions_data();
    void badOptions();
    void devicesOwnAddressesAndFaultPattern();
    void hashesOnlyKeepsNameSizeAndHash();
    void everyDeviceAnswersTheSearch();

private:
    QStringList manyArgs(const QStringList &extra = {}) const;
};

QStringList TestDeviceSimMany::manyArgs(const QStringList &extra) const
{
    return QStringList{QStringLiteral("--count"), QString::number(Addresses.size()),
                       QStringLiteral("--first-address"), Addresses.first()} +
           extra;
}

void TestDeviceSimMany::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("no devices") << QStringList{"--count", "0"} << "--count: a number of devices";
    QTest::newRow("not a number") << QStringList{"--count", "many"}
                                  << "--count: a number of devices";
    QTest::newRow("range past the last address")
        << QStringList{"--count", "10", "--first-address", "255.255.255.250"}
        << "--count: 10 addresses from 255.255.255.250 go past 255.255.255.255";
    QTest::newRow("many on IPv6") << QStringList{"--count", "2", "--first-address", "::1"}
                                  << "--first-address: many devices need an IPv4 address";
    QTest::newRow("fault pattern of zero")
        << QStringList{"--fault", "refuse-files@every:0"} << "--fault: one of";
    QTest::newRow("unknown fault pattern")
        << QStringList{"--fault", "refuse-files@some:3"} << "--fault: one of";
}

void TestDeviceSimMany::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString errorText;
    QCOMPARE(mSim->runToExit(args, &errorText), 2);
    QVERIFY2(errorText.contains(message), qPrintable(errorText));
}

// Each device listens on its own address only; the fault goes to every
// second one, so device 2 refuses a file that devices 1 and 3 store, each in
// its own folder.
void TestDeviceSimMany::devicesOwnAddressesAndFaultPattern()
{
    QVERIFY(startSim(manyArgs({QStringLiteral("--fault"), QStringLiteral("refuse-files@every:2"),
                               QStringLiteral("--name"), QStringLiteral("ORV_63K")})));
    const QByteArray content = pattern(3000);
    for (int i = 0; i < Addresses.size(); ++i) {
        const QString address = Addresses.at(i);
        QTcpSocket control;
        QVERIFY2(connectAt(control, address, ControlPort), qPrintable(address));
        QCOMPARE(stateRecord(control).size(), 61);
        QTcpSocket transfer;
        QVERIFY(connectAt(transfer, address, TransferPort));
        const bool refuses = i == 1;
        QCOMPARE(sendFile(transfer, "clip.mp4", content), refuses ? "00" : "01");
        const QString stored = QDir(mDataDir).filePath(address + QStringLiteral("/clip.mp4"));
        QCOMPARE(QFileInfo::exists(stored), !refuses);
        if (!refuses)
            QCOMPARE(readFile(stored), content);
    }
    // Nothing listens next to the devices.
    QTcpSocket beyond;
    QVERIFY(!connectAt(beyond, QStringLiteral("127.0.3.4"), ControlPort));

    // Lines of one device are told apart from the others'.
    QTRY_VERIFY(
        mSim->output().contains(QStringLiteral("[127.0.3.3] file stored name=clip.mp4 size=3000")));
    const QString output = mSim->output();
    QVERIFY2(output.contains(QStringLiteral("3 devices ORV_63K_1 to ORV_63K_3 at 127.0.3.1 to "
                                            "127.0.3.3")),
             qPrintable(output));
    QVERIFY(output.contains(QStringLiteral("[127.0.3.2] file refused name=clip.mp4")));
    QVERIFY(!output.contains(QStringLiteral("[127.0.3.1] file refused")));
}

// A received video keeps its name and size (the device lists it as ever)
// and its hash, but takes no room; playlists are kept whole.
void TestDeviceSimMany::hashesOnlyKeepsNameSizeAndHash()
{
    QVERIFY(startSim(manyArgs({QStringLiteral("--keep-hashes-only")})));
    const QString address = Addresses.at(2);
    QTcpSocket control;
    QVERIFY(connectAt(control, address, ControlPort));
    QTcpSocket transfer;
    QVERIFY(connectAt(transfer, address, TransferPort));

    const QByteArray content = pattern(2 * 1024 * 1024);
    QCOMPARE(sendFile(transfer, "big clip.mp4", content), QByteArray("01"));
    transfer.write(transferFile("list.txt", "big clip.mp4,2097152,1,\r\n"));
    QTRY_VERIFY(QFileInfo::exists(QDir(mDataDir).filePath(address + "/list.txt")));

    const QString folder = QDir(mDataDir).filePath(address);
    const QFileInfo stored(QDir(folder).filePath(QStringLiteral("big clip.mp4")));
    QCOMPARE(stored.size(), qint64(content.size()));
    QVERIFY(readFile(stored.filePath()) != content);
    QCOMPARE(readFile(QDir(folder).filePath(QStringLiteral("list.txt"))),
             QByteArray("big clip.mp4,2097152,1,\r\n"));
    const QByteArray hash = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    QCOMPARE(readFile(QDir(folder).filePath(QStringLiteral(".received-sha256"))),
             hash + " 2097152 big clip.mp4\n");
    QCOMPARE(exchange(control, 0x0B, hex("0300")), fileAnswer("big clip.mp4;2097152\n"));
}

// One search, an answer from every device, each with its own name and
// address.
void TestDeviceSimMany::everyDeviceAnswersTheSearch()
{
    QVERIFY(startSim(manyArgs({QStringLiteral("--mode"), QStringLiteral("net"),
                               QStringLiteral("--name"), QStringLiteral("ORV_63K")})));
    const QByteArray search = "M-SEARCH * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nMAN: "
                              "\"ssdp:discover\"\r\nMX: 5\r\nST: ssdp:orvane_client\r\n";
    QUdpSocket searcher;
    QVERIFY(searcher.bind(QHostAddress::AnyIPv4, 1901, QUdpSocket::ShareAddress));
    QCOMPARE(searcher.writeDatagram(search, QHostAddress(QStringLiteral("239.255.255.250")), 1900),
             qint64(search.size()));
    QSet<QByteArray> answers;
    while (answers.size() < Addresses.size() && searcher.waitForReadyRead(3000)) {
        while (searcher.hasPendingDatagrams())
            answers.insert(searcher.receiveDatagram().data());
    }
    QSet<QByteArray> expected;
    for (int i = 0; i < Addresses.size(); ++i)
        expected.insert("HTTP/1.1 200 OK\r\nSERVER:ORV_63K_" + QByteArray::number(i + 1) +
                        "\r\nLOCATION:" + Addresses.at(i).toUtf8() + "\r\n");
    QCOMPARE(answers, expected);
}

ORVANE_NETWORK_TEST_MAIN(TestDeviceSimMany)
#include "tst_devicesim_many.moc"
