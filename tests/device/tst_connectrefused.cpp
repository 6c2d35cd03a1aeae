#include "connectresult.h"
#include "deviceconnection.h"
#include "netnsguard.h"

#include <QSignalSpy>
#include <QtTest>

// A connection the system refuses ends the attempt with its reason, not
// with the time-out's.
class TestConnectRefused : public QObject
{
    Q_OBJECT

private slots:
    void refusedSaysRefused()
    {
        DeviceConnection connection;
        QSignalSpy results(&connection, &DeviceConnection::connectToDeviceResult);
        // Nothing listens on the control port of this address.
        connection.connectToDeviceInNetMode(QStringLiteral("192.168.2.1"), QStringLiteral("63K"));
        QVERIFY(results.wait(10000));
        QCOMPARE(results.size(), 1);
        // The integer stays the one for no answer; the reason tells them apart.
        QCOMPARE(results.at(0).at(0).toInt(), int(ConnectResult::NoAnswer));
        QCOMPARE(connection.lastFailureReason(),
                 QStringLiteral("connection refused by 192.168.2.1:8000"));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestConnectRefused)
#include "tst_connectrefused.moc"
