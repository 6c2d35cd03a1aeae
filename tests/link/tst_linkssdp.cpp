// Device search: the multicast requests and the delivery of answers.
#include "netnsguard.h"
#include "socketmanager.h"
#include "ssdpgrouplistener.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The exact bytes that each of the six search requests must carry.
const QByteArray kSearch = "M-SEARCH * HTTP/1.1\r\n"
                           "HOST:239.255.255.250:1900\r\n"
                           "MAN: \"ssdp:discover\"\r\n"
                           "MX: 5\r\n"
                           "ST: ssdp:orvane_client\r\n";

} // namespace

class TestLinkSsdp : public QObject
{
    Q_OBJECT

private slots:
    void searchSendsSixRequestsAndDeliversAnswers();
    void answerDelivery_data();
    void answerDelivery();

private:
    SocketManager *mLink = SocketManager::getInstance();
};

// The search call blocks for at least 2.9 s while it sends six identical requests from port 1901,
// 400 to 900 ms apart. Each answer arrives as its own ssdpSearchResult, even after the call has
// returned.
void TestLinkSsdp::searchSendsSixRequestsAndDeliversAnswers()
{
    const QByteArray reply = "HTTP/1.1 200 OK\r\nSERVER: LED-A1\r\nLOCATION: 192.168.2.1\r\n";
    GroupListener device(reply);
    QVERIFY(device.joined());
    // Created before the search, because answers arrive while the blocking call is still running.
    QSignalSpy results(mLink, &SocketManager::ssdpSearchResult);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(mLink->sendSsdpDiscoverMessage(), int(ExchangeResult::Ok));
    QVERIFY(clock.elapsed() >= 2900);

    QTRY_COMPARE(device.requests().size(), 6);
    for (const auto &request : device.requests()) {
        QCOMPARE(request.data, kSearch);
        // Requests leave from the port that answers are read on, the port the late datagram below
        // targets on loopback.
        QCOMPARE(request.senderPort, quint16(1901));
    }
    for (int i = 1; i < 6; ++i) {
        const qint64 gap = device.requests().at(i).atMs - device.requests().at(i - 1).atMs;
        QVERIFY2(gap >= 400 && gap <= 900, qPrintable(QStringLiteral("gap %1 ms").arg(gap)));
    }

    // One signal per answer, duplicates included.
    QTRY_COMPARE(results.count(), 6);
    for (const auto &args : results)
        QCOMPARE(args.at(0).toString(), QString::fromUtf8(reply));

    // An answer long after the search has returned still reaches the caller.
    QUdpSocket late;
    // Sent with no search under way, to show that port 1901 stays bound and its reader keeps
    // emitting.
    late.writeDatagram("SERVER: LED-LATE\r\nLOCATION: 192.168.0.1\r\n",
                       QHostAddress(QStringLiteral("127.0.0.1")), 1901);
    QVERIFY(results.wait(5000));
    QCOMPARE(results.count(), 7);
    QCOMPARE(results.last().at(0).toString(),
             QStringLiteral("SERVER: LED-LATE\r\nLOCATION: 192.168.0.1\r\n"));
}

// Rows cover how a received datagram becomes the signal's text: cut to its first 255 bytes, cut
// before its first zero byte, and decoded as UTF-8.
void TestLinkSsdp::answerDelivery_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("delivered");

    // 300 bytes cycling from a to z. The delivered text is the first 255 of them, ending at i =
    // 254, which is 'u' because 254 % 26 = 20.
    QByteArray long300;
    for (int i = 0; i < 300; ++i)
        long300.append(char('a' + i % 26));
    QByteArray exactly255 = long300.left(255);

    QTest::newRow("plain answer") << QByteArray("SERVER: LED-B\r\nLOCATION: 192.168.0.1\r\n")
                                  << QStringLiteral("SERVER: LED-B\r\nLOCATION: 192.168.0.1\r\n");
    QTest::newRow("300 bytes cut to 255") << long300 << QString::fromLatin1(long300.left(255));
    QTest::newRow("exactly 255 bytes") << exactly255 << QString::fromLatin1(exactly255);
    // The length is given explicitly because the literal holds a zero byte; only the 13 bytes
    // before it are delivered.
    QTest::newRow("cut at a zero byte")
        << QByteArray("SERVER: LED-C\0LOCATION: x\r\n", 27) << QStringLiteral("SERVER: LED-C");
    // A zero byte at the start leaves nothing, delivered as an empty string.
    QTest::newRow("zero byte first") << QByteArray("\0SERVER: LED-D", 14) << QString();
    // Each é is the two bytes C3 A9 and must arrive as one character.
    QTest::newRow("UTF-8 name") << QByteArray("SERVER: Salle \xc3\xa9t\xc3\xa9\r\n")
                                << QStringLiteral("SERVER: Salle \u00e9t\u00e9\r\n");
}

// Needs no search: a datagram sent straight to port 1901 on loopback produces exactly one signal.
void TestLinkSsdp::answerDelivery()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, delivered);
    QSignalSpy results(mLink, &SocketManager::ssdpSearchResult);

    QUdpSocket device;
    // The full size confirms that the datagram went out whole, so any cut seen is the receiver's.
    QCOMPARE(device.writeDatagram(datagram, QHostAddress(QStringLiteral("127.0.0.1")), 1901),
             qint64(datagram.size()));

    QVERIFY(results.wait(5000));
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.at(0).at(0).toString(), delivered);
}

ORVANE_NETWORK_TEST_MAIN(TestLinkSsdp)
#include "tst_linkssdp.moc"
