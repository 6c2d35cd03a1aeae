// Opening the control connection and the password handshake.
#include "fakedevice.h"
#include "linktestsupport.h"
#include "netnsguard.h"
#include "socketmanager.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using LinkTest::bytes;
using LinkTest::StalledListener;

namespace {

// Answers whatever arrives, once at least `atLeast` bytes are there.
FakeDevice::Handler answerAfter(int atLeast, const QByteArray &reply)
{
    // Pending bytes are kept until at least atLeast have gathered. Then the handler clears all of
    // them and sends the reply as one chunk, at once and without closing. An empty reply sends
    // nothing.
    return [atLeast, reply](FakeDevice::Session &s) {
        QList<Chunk> out;
        if (s.pending.size() >= atLeast) {
            s.pending.clear();
            if (!reply.isEmpty())
                out.append({0, reply, false});
        }
        return out;
    };
}

} // namespace

class TestLinkConnection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyAddressKeepsConnection();
    void reconnectClosesCurrentConnection_data();
    void reconnectClosesCurrentConnection();
    void reconnectAbandonsStalledAttempt();
    void password_data();
    void password();
    void passwordWhileConnectingIsDelivered();
    void passwordWithoutAnswerTimesOut();
    void peerClosedRightAfterAccepting_data();
    void peerClosedRightAfterAccepting();

private:
    std::unique_ptr<FakeDevice> mDevice;
    SocketManager *mLink = SocketManager::getInstance();
};

void TestLinkConnection::init()
{
    // If no connected device comes up, QVERIFY fails init() and Qt Test skips the test function.
    mDevice = LinkTest::connectedDevice();
    QVERIFY(mDevice);
}

void TestLinkConnection::cleanup()
{
    mDevice.reset();
}

void TestLinkConnection::emptyAddressKeepsConnection()
{
    mDevice->setControlResponder(FakeDevice::echoHead());
    QSignalSpy up(mLink, &SocketManager::connectHostEnd);

    QTest::ignoreMessage(QtDebugMsg, "wrong parameter");
    // An empty host name is refused with BadArgument before the link is touched. The old
    // connection keeps serving, nothing is closed or reopened, and connectHostEnd is not emitted.
    QCOMPARE(mLink->connectToHost(QString(), 8000), int(ExchangeResult::BadArgument));

    QByteArray answer;
    QCOMPARE(mLink->sendInstruction(SwitchOnPlayer, answer, QByteArray()), int(ExchangeResult::Ok));
    // SwitchOnPlayer with an empty payload goes out as a six-byte frame ending 00 00, on the first
    // and only connection.
    QCOMPARE(mDevice->received(0), bytes({0x05, 0x35, 0xA4, 0x01, 0x00, 0x00}));
    QCOMPARE(mDevice->connectionCount(), 1);
    QCOMPARE(mDevice->closedCount(), 0);
    QCOMPARE(up.count(), 0);
}

void TestLinkConnection::reconnectClosesCurrentConnection_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("same device again") << QStringLiteral("192.168.2.1");
    QTest::newRow("another device") << QStringLiteral("192.168.0.1");
}

void TestLinkConnection::reconnectClosesCurrentConnection()
{
    QFETCH(QString, address);
    FakeDevice other(QStringLiteral("192.168.0.1"), 8000);
    QVERIFY(other.listen());
    // The first row reconnects to mDevice's own address, so the new connection is its second one.
    // The other row targets a device listening at 192.168.0.1.
    FakeDevice &target = address == QLatin1String("192.168.2.1") ? *mDevice : other;
    // The count taken before connecting is the index of the new connection, so received() can pick
    // it out below.
    const int connectionsBefore = target.connectionCount();
    target.setControlResponder(FakeDevice::echoHead());
    QSignalSpy up(mLink, &SocketManager::connectHostEnd);

    QCOMPARE(mLink->connectToHost(address, 8000), int(ExchangeResult::Ok));

    // The current connection is closed in both rows, even when the address has not changed.
    QVERIFY(mDevice->waitForClosed(1, 5000));
    QTRY_COMPARE(up.count(), 1);
    QVERIFY(target.waitForConnections(connectionsBefore + 1, 5000));
    QByteArray answer;
    QCOMPARE(mLink->sendInstruction(PausePlayer, answer, QByteArray()), int(ExchangeResult::Ok));
    QCOMPARE(target.received(connectionsBefore), bytes({0x05, 0x35, 0xA4, 0x06, 0x00, 0x00}));
    // The old connection got nothing: the instruction travelled over the new one.
    QCOMPARE(mDevice->received(0), QByteArray());
    QCOMPARE(up.count(), 1);
}

void TestLinkConnection::reconnectAbandonsStalledAttempt()
{
    // A retry after the caller's time-out must not be ignored because the
    // first attempt to an unreachable device is still waiting.
    StalledListener stalled;
    // A zero port means the stalled listener could not be set up.
    QVERIFY(stalled.port() != 0);
    QSignalSpy up(mLink, &SocketManager::connectHostEnd);
    QCOMPARE(mLink->connectToHost(QStringLiteral("127.0.0.1"), stalled.port()),
             int(ExchangeResult::Ok));
    // Nothing can be awaited here: the check is that no connection comes up.
    QTest::qWait(300);
    QCOMPARE(up.count(), 0); // the attempt really hangs

    // The retry to the real device replaces the hanging attempt. connectHostEnd fires once, for
    // the new target, and mDevice sees its second connection.
    QCOMPARE(mLink->connectToHost(QStringLiteral("192.168.2.1"), 8000), int(ExchangeResult::Ok));
    QTRY_COMPARE_WITH_TIMEOUT(up.count(), 1, 3000);
    QVERIFY(mDevice->waitForConnections(2, 5000));
}

void TestLinkConnection::password_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("message");

    // Passwords of 7 or 9 characters are refused before a byte is sent, so the reply never matters
    // for those rows. Only 8 characters go out.
    QTest::newRow("7 characters") << QStringLiteral("abcdefg") << QByteArray("1")
                                  << int(ExchangeResult::PasswordRefused) << false
                                  << QStringLiteral("Invailid password");
    QTest::newRow("9 characters") << QStringLiteral("abcdefghi") << QByteArray("1")
                                  << int(ExchangeResult::PasswordRefused) << false
                                  << QStringLiteral("Invailid password");
    QTest::newRow("accepted") << QStringLiteral("abcd1234") << QByteArray("1")
                              << int(ExchangeResult::Ok) << true
                              << QStringLiteral("Tesk: auth is OK!");
    // Acceptance rests on the first reply byte alone being '1'; whatever follows it is ignored.
    QTest::newRow("accepted, any tail")
        << QStringLiteral("abcd1234") << QByteArray("1\0xyz", 5) << int(ExchangeResult::Ok) << true
        << QStringLiteral("Tesk: auth is OK!");
    // Any other first byte refuses: '0', a zero byte, or a space in front of the '1'.
    QTest::newRow("refused with 0")
        << QStringLiteral("abcd1234") << QByteArray("0") << int(ExchangeResult::PasswordRefused)
        << true << QStringLiteral("authorization failed!");
    QTest::newRow("refused with zero byte")
        << QStringLiteral("abcd1234") << bytes({0x00, 0x31}) << int(ExchangeResult::PasswordRefused)
        << true << QStringLiteral("authorization failed!");
    QTest::newRow("refused, 1 not first")
        << QStringLiteral("abcd1234") << QByteArray(" 1") << int(ExchangeResult::PasswordRefused)
        << true << QStringLiteral("authorization failed!");
    // The length rule counts characters, not bytes: these 8 characters encode to 10 UTF-8 bytes
    // and are still sent and accepted.
    QTest::newRow("8 characters, 10 UTF-8 bytes")
        << QStringLiteral("p\u00e4ssw\u00f6rd") << QByteArray("1") << int(ExchangeResult::Ok)
        << true << QStringLiteral("Tesk: auth is OK!");
}

void TestLinkConnection::password()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(bool, sent);
    QFETCH(QString, message);
    // The expected wire bytes are the plain UTF-8 encoding, with no frame around them.
    const QByteArray wire = password.toUtf8();
    // The device answers once 8 bytes are in, which every sent password here reaches, with 8 or 10
    // bytes.
    mDevice->setHandler(answerAfter(8, reply));

    // Every row logs one debug line naming the outcome; ignoreMessage both silences it and fails
    // the test if it never appears.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    QCOMPARE(mLink->sendPassword(password), result);

    if (sent) {
        // Waiting for wire.size() bytes covers the 10-byte UTF-8 row as well.
        QVERIFY(mDevice->waitForBytes(wire.size(), 5000));
        QCOMPARE(mDevice->received(0), wire);
    } else {
        // The first bytes the device ever sees are those of a valid attempt.
        QCOMPARE(mLink->sendPassword(QStringLiteral("zzzzzzzz")), int(ExchangeResult::Ok));
        QCOMPARE(mDevice->received(0), QByteArray("zzzzzzzz"));
    }
}

void TestLinkConnection::passwordWhileConnectingIsDelivered()
{
    // A fresh device at a third address, so the password follows a connect that has only just
    // begun.
    FakeDevice device(QStringLiteral("192.168.43.1"), 8000);
    QVERIFY(device.listen());
    device.setHandler(answerAfter(8, "1"));
    QSignalSpy up(mLink, &SocketManager::connectHostEnd);

    QCOMPARE(mLink->connectToHost(QStringLiteral("192.168.43.1"), 8000), int(ExchangeResult::Ok));
    // sendPassword is called as soon as connectToHost returns and must deliver the password once
    // the connection is up, not fail.
    QCOMPARE(mLink->sendPassword(QStringLiteral("12345678")), int(ExchangeResult::Ok));

    // Checked without waiting: the device answered only after receiving all 8 bytes, so they are
    // already there when sendPassword returns.
    QCOMPARE(device.received(0), QByteArray("12345678"));
    // Announced once the handshake is over: its receivers start exchanges.
    QVERIFY(mLink->isExchangeInProgress() == false);
    QTRY_COMPARE(up.count(), 1);
}

void TestLinkConnection::passwordWithoutAnswerTimesOut()
{
    // The device takes the 8 bytes but never answers.
    mDevice->setHandler(answerAfter(8, QByteArray()));
    QElapsedTimer clock;
    clock.start();
    QTest::ignoreMessage(QtDebugMsg, "auth time out");
    QCOMPARE(mLink->sendPassword(QStringLiteral("abcd1234")), int(ExchangeResult::NoAnswer));
    // The handshake waits about five seconds before giving up; 4900 ms leaves room for timer
    // coarseness.
    QVERIFY(clock.elapsed() >= 4900);
    QCOMPARE(mDevice->received(0), QByteArray("abcd1234"));
}

void TestLinkConnection::peerClosedRightAfterAccepting_data()
{
    QTest::addColumn<bool>("password");
    QTest::newRow("instruction") << false;
    QTest::newRow("password") << true;
}

// A peer that accepts the connection and closes it at once: the request
// fails as unanswered, leaves the caller's answer alone and does not wait
// out its full time-out on a connection that is gone.
void TestLinkConnection::peerClosedRightAfterAccepting()
{
    QFETCH(bool, password);
    mDevice->setControlResponder(FakeDevice::echoHead());
    // The device drops the connection it accepted in init(), and closedCount confirms the close
    // before any request is made.
    mDevice->closeConnections();
    QTRY_COMPARE(mDevice->closedCount(), 1);

    QByteArray answer("cached");
    QElapsedTimer clock;
    clock.start();
    // Either request must notice the dead connection: NoAnswer, the caller's answer untouched,
    // under 4000 ms against the five-second wait, and no byte reaching the device.
    const int result = password ? mLink->sendPassword(QStringLiteral("12345678"))
                                : mLink->sendInstruction(GetDeviceState, answer, QByteArray());
    QCOMPARE(result, int(ExchangeResult::NoAnswer));
    QCOMPARE(answer, QByteArray("cached"));
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(mDevice->received(0), QByteArray());
}

ORVANE_NETWORK_TEST_MAIN(TestLinkConnection)
#include "tst_linkconnection.moc"
