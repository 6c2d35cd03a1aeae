#include "deviceconnection.h"
#include "fakedevice.h"
#include "netnsguard.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

namespace {

QList<int> results(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).toInt());
    return out;
}

// A listener whose accept queue is full: the kernel drops further SYNs, so
// a client keeps retrying (after 1, 3, 7 s) until the queue has room again.
class StalledListener
{
public:
    StalledListener(const char *address, quint16 port)
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &sa.sin_addr);
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(mListener, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
            ::listen(mListener, 0) != 0)
            return;
        // A backlog of 0 holds one finished connection.
        mFiller = ::socket(AF_INET, SOCK_STREAM, 0);
        mReady = ::connect(mFiller, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    }
    ~StalledListener()
    {
        for (int fd : {mAccepted, mFiller, mListener})
            if (fd >= 0)
                ::close(fd);
    }
    bool ready() const { return mReady; }
    // Takes the filler off the queue so that the next SYN is answered.
    void release() { mAccepted = ::accept(mListener, nullptr, nullptr); }

private:
    int mListener = -1;
    int mFiller = -1;
    int mAccepted = -1;
    bool mReady = false;
};

} // namespace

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
    QCOMPARE(connection.connectToDeviceInNormalMode("63V"), 0);

    QTest::ignoreMessage(QtDebugMsg, "connect to device timeout");
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 6500);
    const qint64 timedOutAt = clock.elapsed();
    QVERIFY2(timedOutAt >= 4900 && timedOutAt < 6000, qPrintable(QString::number(timedOutAt)));
    QCOMPARE(results(spy), QList<int>{3});
    QVERIFY(!connection.isDeviceConnected());

    listener.release();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 10000);
    QCOMPARE(results(spy), (QList<int>{3, 0}));
    QVERIFY(connection.isDeviceConnected());
}

void TestConnectionTimeout::noTimeoutAfterResult_data()
{
    QTest::addColumn<bool>("netMode");
    QTest::addColumn<int>("expected");

    QTest::newRow("normal mode connected") << false << 0;
    QTest::newRow("net mode password needed") << true << 7;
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
        QCOMPARE(connection.connectToDeviceInNormalMode("63M"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 4000);
    QCOMPARE(results(spy), QList<int>{expected});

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
    QCOMPARE(connection.connectToDeviceInNormalMode("120M"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 6500);
    QCOMPARE(results(spy), QList<int>{3});
    QVERIFY(!connection.isDeviceConnected());
}

ORVANE_NETWORK_TEST_MAIN(TestConnectionTimeout)
#include "tst_connectiontimeout.moc"
