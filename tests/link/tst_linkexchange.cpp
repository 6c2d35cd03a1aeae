// One control exchange at a time: what the event loop runs while an
// exchange collects its answer (timers, clicks) must not start another one,
// which would write its request in the middle and take the first answer.
#include "fakedevice.h"
#include "linktestsupport.h"
#include "netnsguard.h"
#include "socketmanager.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

using LinkTest::answerHead;
using LinkTest::bytes;

namespace {

QByteArray frameOf(int code)
{
    return bytes({0x05, 0x35, 0xA4, code, 0x00, 0x00});
}

// The device state answer carries a tail of its own, so that an answer
// taken by the wrong request shows.
QByteArray answerTo(int code)
{
    return answerHead(code) + (code == GetDeviceState ? QByteArray("STATE") : QByteArray("OK"));
}

enum class Nested
{
    Instruction,
    Password,
    Reconnect
};

} // namespace

Q_DECLARE_METATYPE(Nested)

class TestLinkExchange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nestedRequestIsRefused_data();
    void nestedRequestIsRefused();
    void requestAfterExchangeFinishedGoesOut();
    void clickHandledDuringTheExchange();

private:
    std::unique_ptr<FakeDevice> mDevice;
    SocketManager *mLink = SocketManager::getInstance();
};

void TestLinkExchange::init()
{
    mDevice = LinkTest::connectedDevice([](const QByteArray &frame) {
        return QList<Chunk>{{0, answerTo(quint8(frame.at(3))), false}};
    });
    QVERIFY(mDevice);
    // Announcements of the connection's own set-up are out of the way.
    QCoreApplication::processEvents();
}

void TestLinkExchange::cleanup()
{
    mDevice.reset();
}

void TestLinkExchange::nestedRequestIsRefused_data()
{
    QTest::addColumn<Nested>("nested");
    QTest::newRow("instruction") << Nested::Instruction;
    QTest::newRow("password") << Nested::Password;
    QTest::newRow("reconnect") << Nested::Reconnect;
}

// A timer that fires during the collection windows tries a request of its
// own: it is refused at once, nothing of it reaches the device, and the
// running exchange keeps its answer and its connection.
void TestLinkExchange::nestedRequestIsRefused()
{
    QFETCH(Nested, nested);
    QSignalSpy finished(mLink, &SocketManager::exchangeFinished);
    bool seenInProgress = false;
    int finishedDuring = -1;
    int nestedResult = -1;
    QByteArray nestedAnswer("untouched");
    // Due at once, so it runs in the first window of the exchange below.
    QTimer::singleShot(0, this, [&] {
        seenInProgress = mLink->isExchangeInProgress();
        finishedDuring = finished.count();
        switch (nested) {
        case Nested::Instruction:
            nestedResult = mLink->sendInstruction(AdjustLight, nestedAnswer, bytes({0x00, 0x20}));
            break;
        case Nested::Password:
            nestedResult = mLink->sendPassword(QStringLiteral("12345678"));
            break;
        case Nested::Reconnect:
            nestedResult = mLink->connectToHost(QStringLiteral("192.168.2.1"), 8000);
            break;
        }
    });

    QByteArray answer;
    QCOMPARE(mLink->sendInstruction(GetDeviceState, answer, QByteArray()), int(ExchangeResult::Ok));

    QCOMPARE(answer, answerTo(GetDeviceState));
    QVERIFY(seenInProgress);
    QCOMPARE(finishedDuring, 0);
    QCOMPARE(nestedResult, int(ExchangeResult::Busy));
    QCOMPARE(nestedAnswer, QByteArray("untouched"));
    QVERIFY(!mLink->isExchangeInProgress());
    QTRY_COMPARE(finished.count(), 1);

    // The next request's frame directly follows the first on the same
    // connection: the refused one left no trace.
    QByteArray after;
    QCOMPARE(mLink->sendInstruction(PausePlayer, after, QByteArray()), int(ExchangeResult::Ok));
    QCOMPARE(after, answerTo(PausePlayer));
    QCOMPARE(mDevice->received(0), frameOf(GetDeviceState) + frameOf(PausePlayer));
    QCOMPARE(mDevice->connectionCount(), 1);
}

// What was refused can be done once the link announces it is free.
void TestLinkExchange::requestAfterExchangeFinishedGoesOut()
{
    int laterResult = -1;
    QByteArray laterAnswer;
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(mLink, &SocketManager::exchangeFinished, this, [&, once] {
        disconnect(*once);
        laterResult = mLink->sendInstruction(PausePlayer, laterAnswer, QByteArray());
    });

    QByteArray answer;
    QCOMPARE(mLink->sendInstruction(GetDeviceState, answer, QByteArray()), int(ExchangeResult::Ok));
    QCOMPARE(laterResult, -1);

    QTRY_COMPARE(laterResult, 0);
    QCOMPARE(answer, answerTo(GetDeviceState));
    QCOMPARE(laterAnswer, answerTo(PausePlayer));
    QCOMPARE(mDevice->frames(), (QList<QByteArray>{frameOf(GetDeviceState), frameOf(PausePlayer)}));
}

// A click that arrives while an exchange waits for its answer is handled at
// once, as the window system delivers it; the request it makes is refused
// as busy, without a byte on the wire, and the exchange ends as it would
// have.
void TestLinkExchange::clickHandledDuringTheExchange()
{
    QPushButton button(QStringLiteral("Pause"));
    button.resize(160, 48);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    QStringList order;
    int clickResult = -1;
    QByteArray clickAnswer;
    connect(&button, &QPushButton::clicked, this, [&] {
        order << "click";
        clickResult = mLink->sendInstruction(PausePlayer, clickAnswer, QByteArray());
    });
    // The press and release come the way the window system delivers them:
    // queued, to be handled by the next pass of the event loop.
    QTimer::singleShot(0, this, [&] {
        QWindow *window = button.windowHandle();
        const QPointF local = button.rect().center();
        const QPointF global = button.mapToGlobal(local.toPoint());
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        order << "clicked";
    });

    QByteArray answer;
    QCOMPARE(mLink->sendInstruction(GetDeviceState, answer, QByteArray()), int(ExchangeResult::Ok));
    order << "exchange over";

    QCOMPARE(answer, answerTo(GetDeviceState));
    QCOMPARE(order, (QStringList{"clicked", "click", "exchange over"}));
    QCOMPARE(clickResult, int(ExchangeResult::Busy));
    QVERIFY(clickAnswer.isEmpty());
    QCOMPARE(mDevice->frames(), QList<QByteArray>{frameOf(GetDeviceState)});
}

ORVANE_NETWORK_TEST_MAIN(TestLinkExchange)
#include "tst_linkexchange.moc"
