// The simulated device's transfer port and search answer, byte by byte
// against the built binary: uploads of videos, playlists and firmware.
#include "devicebytes.h"
#include "devicesimtest.h"
#include "netnsguard.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using namespace DeviceSimTestData;

class TestDeviceSim : public DeviceSimTest
{
    Q_OBJECT

private slots:
    void videoUpload();
    void playListUpload_data();
    void playListUpload();
    void filesBackToBack();
    void hostileNames_data();
    void hostileNames();
    void firmwareRestart();

    void ssdpAnswer_data();
    void ssdpAnswer();
};

void TestDeviceSim::videoUpload()
{
    QTcpSocket control;
    QVERIFY(startConnected(control));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));

    const QByteArray content = pattern(10000);
    QCOMPARE(sendFile(transfer, "clip.mp4", content), QByteArray("01"));

    QCOMPARE(readFile(dataPath(QStringLiteral("clip.mp4"))), content);
    QCOMPARE(exchange(control, 0x0B, hex("0300")),
             fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\nclip.mp4;10000\n"));
    QCOMPARE(bigEndian(stateRecord(control), 10, 8), Capacity - FixtureUsed - 10000);

    // The same name again replaces the file and its size.
    QCOMPARE(sendFile(transfer, "clip.mp4", pattern(50)), QByteArray("01"));
    QCOMPARE(exchange(control, 0x0B, hex("0300")),
             fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\nclip.mp4;50\n"));
}

void TestDeviceSim::playListUpload_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("lists");
    QTest::addColumn<int>("index");

    QTest::newRow("replaces a playlist")
        << QByteArray("one.txt") << QByteArray("one.txt\ntwo.txt\n") << 0;
    QTest::newRow("creates a playlist")
        << QByteArray("three.txt") << QByteArray("one.txt\ntwo.txt\nthree.txt\n") << 2;
}

// A playlist file is never acknowledged; a video after it on the same
// connection must get the only acknowledgement.
void TestDeviceSim::playListUpload()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, lists);
    QFETCH(int, index);
    QTcpSocket control;
    QVERIFY(startConnected(control));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));

    const QByteArray content = "c.mp4,300,4,\r\na.mp4,100,1,\r\n";
    transfer.write(transferFile(name, content) + transferFile("d.mp4", pattern(10)));
    QTRY_VERIFY(exchange(control, 0x0B, hex("0300")).contains("d.mp4;10\n"));
    QByteArray acks = transfer.readAll();
    while (transfer.waitForReadyRead(300))
        acks += transfer.readAll();
    QCOMPARE(acks.toHex(), QByteArray("01"));

    QCOMPARE(exchange(control, 0x0B, hex("0200")), fileAnswer(lists));
    QCOMPARE(exchange(control, 0x0B, QByteArray(1, '\x01') + char(index)), fileAnswer(content));
    QCOMPARE(readFile(dataPath(QString::fromUtf8(name))), content);
}

void TestDeviceSim::filesBackToBack()
{
    QTcpSocket control;
    QVERIFY(startConnected(control));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    transfer.write(transferFile("x.mp4", pattern(5000)) + transferFile("y.mp4", QByteArray()) +
                   transferFile("z.mp4", pattern(70000)));
    QByteArray acks;
    QTRY_VERIFY((acks += transfer.readAll()).size() >= 3);
    QCOMPARE(acks.toHex(), QByteArray("010101"));
    QCOMPARE(exchange(control, 0x0B, hex("0300")),
             fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\nx.mp4;5000\ny.mp4;0\nz.mp4;70000\n"));
    QCOMPARE(readFile(dataPath(QStringLiteral("z.mp4"))), pattern(70000));
}

void TestDeviceSim::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");

    QTest::newRow("parent directory") << "../evil.mp4"
                                      << "evil.mp4";
    QTest::newRow("absolute path") << "@/abs.mp4"
                                   << "abs.mp4";
    QTest::newRow("sub directories") << "sub/dir/x.mp4"
                                     << "x.mp4";
    QTest::newRow("backslashes") << "..\\..\\win.mp4"
                                 << "win.mp4";
    QTest::newRow("dot dot") << ".." << QString();
    QTest::newRow("ends in a slash") << "../" << QString();
    QTest::newRow("hidden file") << ".profile" << QString();
    QTest::newRow("control character") << "a\nb.mp4" << QString();
}

// A name from the wire must never place a file outside the data directory.
void TestDeviceSim::hostileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    name.replace(QLatin1Char('@'), mTemp->path());
    QVERIFY(startSim());
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    const QStringList before = QDir(mDataDir).entryList(QDir::Files | QDir::Hidden);

    QCOMPARE(sendFile(transfer, name.toUtf8(), pattern(64)),
             QByteArray(stored.isEmpty() ? "00" : "01"));

    QStringList expected = before;
    if (!stored.isEmpty()) {
        expected.append(stored);
        QCOMPARE(readFile(dataPath(stored)), pattern(64));
    }
    expected.sort();
    QCOMPARE(QDir(mDataDir).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QCOMPARE(QDir(mTemp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("data")});
}

void TestDeviceSim::firmwareRestart()
{
    QTcpSocket control;
    QVERIFY(startConnected(control));
    QCOMPARE(stateRecord(control).mid(44, 2).toHex(), QByteArray("0307"));

    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    QCOMPARE(sendFile(transfer, "HV_orb_2.bin", pattern(3000)), QByteArray("01"));
    QTRY_COMPARE(control.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(transfer.state(), QAbstractSocket::UnconnectedState);

    QTcpSocket again;
    reconnectAfterRestart(again);
    if (QTest::currentTestFailed())
        return;
    const QByteArray record = stateRecord(again);
    QCOMPARE(record.mid(44, 2).toHex(), QByteArray("0308"));
    // An update is consumed, not kept among the videos.
    QCOMPARE(exchange(again, 0x0B, hex("0300")), fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\n"));
    QTRY_VERIFY(mSim->outputLines().contains(QStringLiteral("restarted, core version C3.8")));
}

void TestDeviceSim::ssdpAnswer_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray search = "M-SEARCH * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nMAN: "
                              "\"ssdp:discover\"\r\nMX: 5\r\nST: ssdp:orvane_client\r\n";
    QTest::newRow("default name and address")
        << QStringList{} << search
        << QByteArray("HTTP/1.1 200 OK\r\nSERVER:ORV_57M_4G\r\nLOCATION:192.168.2.1\r\n");
    QTest::newRow("chosen name and address")
        << QStringList{QStringLiteral("--name"), QStringLiteral("ORV_120R_2"),
                       QStringLiteral("--address"), QStringLiteral("192.168.43.1")}
        << search
        << QByteArray("HTTP/1.1 200 OK\r\nSERVER:ORV_120R_2\r\nLOCATION:192.168.43.1\r\n");
    QTest::newRow("other search target")
        << QStringList{} << QByteArray(search).replace("orvane_client", "all") << QByteArray();
    QTest::newRow("not a search") << QStringList{}
                                  << QByteArray(search).replace("M-SEARCH", "NOTIFY")
                                  << QByteArray();
    QTest::newRow("normal mode is not searchable")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("normal")} << search
        << QByteArray();
}

void TestDeviceSim::ssdpAnswer()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, answer);
    if (!args.contains(QStringLiteral("--mode")))
        args << QStringLiteral("--mode") << QStringLiteral("net");
    QVERIFY(startSim(args));

    QUdpSocket searcher;
    QVERIFY(searcher.bind(QHostAddress::AnyIPv4, 1901, QUdpSocket::ShareAddress));
    QCOMPARE(searcher.writeDatagram(search, QHostAddress(QStringLiteral("239.255.255.250")), 1900),
             qint64(search.size()));
    if (answer.isEmpty()) {
        QVERIFY(!searcher.waitForReadyRead(1000));
        return;
    }
    QVERIFY(searcher.waitForReadyRead(3000));
    const QNetworkDatagram datagram = searcher.receiveDatagram();
    QCOMPARE(datagram.data(), answer);
    QVERIFY(!searcher.hasPendingDatagrams());
}

ORVANE_NETWORK_TEST_MAIN(TestDeviceSim)
#include "tst_devicesim_transfer.moc"
