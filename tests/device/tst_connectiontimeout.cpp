#include "connectresult.h"
#include "deviceconnection.h"
#include "devicetestsupport.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "stalledlistener.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using DeviceTestSupport::results;

// The 5-second connection time-out. Slow by nature, so kept apart.
class TestConnectionTimeout : public QObject
{
    Q_OBJECT

private slots:
    void lateConnectionGivesSecondResult();
    void noTimeoutAfterResult_data();
    void noTimeoutAfterResult();
    void pendingConnectionNotTakenForNextAttempt();
};

// A connection that comes up only after the time-out: result 3 at 5 s, and
// then, for the same attempt, the result of the late connection.
void TestConnectionTimeout::lateConnectionGivesSecondResult()
{
    StalledListener listener("192.168.2.1", 8000);
    QVERIFY(listener.ready());

    DeviceConnection connection;
    QSignalSpy spy(&connection, &DeviceConnection::connectToDeviceResult);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(connection.connectToDeviceInNormalMode("63V"), int(ConnectResult::Started));

    QTest::ignoreMessage(QtDebugMsg, "connect to device timeout");
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 6500);
    const qint64 timedOutAt = clock.elapsed();
    QVERIFY2(timedOutAt >= 4900 && timedOutAt < 6000, qPrintable(QString::number(timedOutAt)));
    QCOMPARE(results(spy), QList<int>{ConnectResult::NoAnswer});
    QVERIFY(!connection.isDeviceConnected());

    listener.release();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 10000);
    QCOMPARE(results(spy), (QList<int>{ConnectResult::NoAnswer, ConnectResult::Connected}));
    QVERIFY(connection.isDeviceConnected());
}

void TestConnectionTimeout::noTimeoutAfterResult_data()
{
    QTest::addColumn<bool>("netMode");
    QTest::addColumn<int>("expected");

    QTest::newRow("normal mode connected") << false << int(ConnectResult::Connected);
    QTest::newRow("net mode password needed") << true << int(ConnectResult::PasswordNeeded);
}

// Once the connection is up the attempt is over: no late 3 may follow.
void TestConnectionTimeout::noTimeoutAfterResult()
{
    QFETCH(bool, netMode);
    QFETCH(int, expected);

    FakeDevice device("192.168.2.1", 8000);
    device.setControlResponder(FakeDevice::echoHead());
    QVERIFY(device.listen());

    DeviceConnection connection;
    QSignalSpy spy(&connection, &DeviceConnection::connectToDeviceResult);
    if (netMode)
        connection.connectToDeviceInNetMode("192.168.2.1", "63M");
    else
        QCOMPARE(connection.connectToDeviceInNormalMode("63M"), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(results(spy), QList<int>{expected});

    // A late second result is what is looked for: it can only be ruled out
    // by letting the time-out pass.
    QTest::qWait(5500); // past the time-out
    QCOMPARE(results(spy), QList<int>{expected});
}

// A user who starts a second attempt while the first is still connecting:
// the first connection coming up must not count as the second device.
void TestConnectionTimeout::pendingConnectionNotTakenForNextAttempt()
{
    FakeDevice first("192.168.0.1", 8000);
    first.setControlResponder(FakeDevice::echoHead());
    QVERIFY(first.listen());

    DeviceConnection connection;
    QSignalSpy spy(&connection, &DeviceConnection::connectToDeviceResult);
    connection.connectToDeviceInNetMode("192.168.0.1", "120K");
    // Nothing listens on the second device's address.
    QCOMPARE(connection.connectToDeviceInNormalMode("120M"), int(ConnectResult::Started));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 6500);
    QCOMPARE(results(spy), QList<int>{ConnectResult::NoAnswer});
    QVERIFY(!connection.isDeviceConnected());
}

ORVANE_NETWORK_TEST_MAIN(TestConnectionTimeout)
#include "tst_connectiontimeout.moc"
