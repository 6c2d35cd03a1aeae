// Device search while another program holds the search port.
#include "debuglines.h"
#include "netnsguard.h"
#include "socketmanager.h"
#include "ssdpgrouplistener.h"

#include <QUdpSocket>
#include <QtTest>

#include <memory>

class TestLinkSsdpPort : public QObject
{
    Q_OBJECT

private slots:
    void takenPortLoggedAndBoundOnceFree();
};

// Regression: a taken port 1901 left the search deaf without a word. The
// log says so, and the next search binds the port once it is free.
void TestLinkSsdpPort::takenPortLoggedAndBoundOnceFree()
{
    auto holder = std::make_unique<QUdpSocket>();
    QVERIFY(holder->bind(QHostAddress::Any, 1901, QUdpSocket::DontShareAddress));

    QStringList logged;
    {
        DebugLines log;
        SocketManager::getInstance();
        logged = log.taken();
    }
    QCOMPARE(logged.filter(QStringLiteral("search port 1901 not bound:")).size(), 1);

    holder.reset();
    const QByteArray reply = "HTTP/1.1 200 OK\r\nSERVER: LED-P1\r\nLOCATION: 192.168.2.1\r\n";
    GroupListener device(reply);
    QVERIFY(device.joined());
    QSignalSpy results(SocketManager::getInstance(), &SocketManager::ssdpSearchResult);
    QCOMPARE(SocketManager::getInstance()->sendSsdpDiscoverMessage(), int(ExchangeResult::Ok));

    QTRY_COMPARE(device.requests().size(), 6);
    for (const auto &request : device.requests())
        QCOMPARE(request.senderPort, quint16(1901));
    QTRY_COMPARE(results.count(), 6);
}

ORVANE_NETWORK_TEST_MAIN(TestLinkSsdpPort)
#include "tst_linkssdpport.moc"
