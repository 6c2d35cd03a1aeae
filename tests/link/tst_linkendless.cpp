// A device that never falls silent: the control exchange still ends, at the
// answer's byte or time bound, and what it reads stays bounded. These wait out
// the link's real bounds, so they run in a binary of their own.
#include "endlesspeer.h"
#include "fakedevice.h"
#include "linktestsupport.h"
#include "linktimings.h"
#include "netnsguard.h"
#include "processstats.h"
#include "socketmanager.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using LinkTest::answerHead;
using LinkTest::bytes;

Q_DECLARE_METATYPE(EndlessPeer::Pace)

class TestLinkEndless : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void neverSilentDeviceEndsAtBound();
    void slowAnswerThatEndsIsWhole();
    void neverSilentDeviceStaysBounded_data();
    void neverSilentDeviceStaysBounded();

private:
    static constexpr int kShortAnswerBoundMs = 4000;

    std::unique_ptr<FakeDevice> mDevice;
    SocketManager *mLink = SocketManager::getInstance();
};

void TestLinkEndless::init()
{
    mDevice = LinkTest::connectedDevice();
    QVERIFY(mDevice);
}

void TestLinkEndless::cleanup()
{
    LinkTimings::setForTests(LinkTimings::kFirstAnswerMs, LinkTimings::kCollectWindowMs);
    LinkTimings::setAnswerBoundForTests(LinkTimings::kAnswerBoundMs);
    mDevice.reset();
}

void TestLinkEndless::neverSilentDeviceEndsAtBound()
{
    // About 12.8 MB/s for five seconds: far more than one answer may hold,
    // slow enough that a 200 ms window never brings more than a few MB.
    // Zero filler keeps the debug line of each chunk short.
    const QByteArray block(64 * 1024, '\0');
    QList<Chunk> stream{{0, answerHead(0x0B) + block, false}};
    for (int i = 0; i < 1000; ++i)
        stream.append({5, block, false});
    const qint64 streamSize = qint64(block.size()) * 1001;
    mDevice->setControlResponder([stream](const QByteArray &) { return stream; });

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^WARNING: answer does not end"));
    QByteArray answer("cached");
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(mLink->sendInstruction(ReadFile, answer, bytes({0x04, 0x00})),
             int(ExchangeResult::NoAnswer));

    // A request whose answer never ends has failed: nothing of it is kept.
    QCOMPARE(answer, QByteArray("cached"));
    QVERIFY2(clock.elapsed() < 5000 + SocketManager::kMaxCollectMs + 1000,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(mDevice->frames(), QList<QByteArray>{bytes({0x05, 0x35, 0xA4, 0x0B, 0x04, 0x00})});
    QVERIFY(streamSize > SocketManager::kMaxCollectBytes);
}

// Regression: a long list that keeps arriving slowly (weak Wi-Fi) was cut
// off after five seconds and the request failed; an answer is bounded by
// silence, so it arrives whole.
void TestLinkEndless::slowAnswerThatEndsIsWhole()
{
    QList<Chunk> stream{{0, answerHead(0x0B) + "video-0;100\n", false}};
    QByteArray expected = stream.first().bytes;
    for (int i = 1; i <= 15; ++i) {
        QByteArray lines;
        for (int j = 0; j < 4; ++j)
            lines += "video-" + QByteArray::number(i * 4 + j) + ";100\n";
        stream.append({400, lines, false});
        expected += lines;
    }
    mDevice->setControlResponder([stream](const QByteArray &) { return stream; });
    // A long window keeps a busy machine's pauses from ending the answer;
    // the bound of the whole answer is the same.
    LinkTimings::setForTests(LinkTimings::kFirstAnswerMs, 1000);

    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(mLink->sendInstruction(ReadFile, answer, bytes({0x03, 0x00})),
             int(ExchangeResult::Ok));
    QCOMPARE(answer, expected);
    QVERIFY2(clock.elapsed() > 5500, qPrintable(QString::number(clock.elapsed())));
}

void TestLinkEndless::neverSilentDeviceStaysBounded_data()
{
    QTest::addColumn<EndlessPeer::Pace>("pace");
    QTest::newRow("as fast as the network goes: ends at the byte bound")
        << EndlessPeer::Pace::Flood;
    QTest::newRow("a byte now and then: ends at the time bound") << EndlessPeer::Pace::Trickle;
}

// However fast or slowly a device sends without end, the exchange ends and
// what it reads stays within the answer bound: the process must not grow
// with the sender's speed.
void TestLinkEndless::neverSilentDeviceStaysBounded()
{
    QFETCH(EndlessPeer::Pace, pace);
    // Where the time bound ends an answer, not how long it is: a trickle
    // waits out a bound of a few seconds instead of the real minute. The
    // flood keeps the real bound, so that a slow build (the sanitizers) still
    // meets the byte bound first.
    if (pace == EndlessPeer::Pace::Trickle)
        LinkTimings::setAnswerBoundForTests(kShortAnswerBoundMs);
    mDevice.reset();
    EndlessPeer peer(QStringLiteral("192.168.2.1"), 8000, answerHead(0x0B), pace);
    QVERIFY(peer.listening());
    QSignalSpy up(mLink, &SocketManager::connectHostEnd);
    QCOMPARE(mLink->connectToHost(QStringLiteral("192.168.2.1"), 8000), int(ExchangeResult::Ok));
    QVERIFY(up.wait(5000));

    ProcessStats::resetPeakMemory();
    const qint64 peakBefore = ProcessStats::peakMemory();
    QVERIFY(peakBefore > 0);
    // A flood stops at the byte bound itself, not at the time bound.
    QTest::ignoreMessage(
        QtDebugMsg,
        pace == EndlessPeer::Pace::Flood
            ? QRegularExpression(QStringLiteral("^WARNING: answer does not end, stop collecting "
                                                "after %1 bytes$")
                                     .arg(SocketManager::kMaxCollectBytes))
            : QRegularExpression("^WARNING: answer does not end"));
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    // An answer that does not end is a failed request.
    QCOMPARE(mLink->sendInstruction(ReadFile, answer, bytes({0x04, 0x00})),
             int(ExchangeResult::NoAnswer));
    const qint64 elapsed = clock.elapsed();
    const qint64 growth = ProcessStats::peakMemory() - peakBefore;

    QVERIFY(answer.isEmpty());
    if (ProcessStats::peakMemoryMeaningful())
        QVERIFY2(growth < 3 * qint64(SocketManager::kMaxCollectBytes),
                 qPrintable(QStringLiteral("peak memory grew by %1 bytes").arg(growth)));
    if (pace == EndlessPeer::Pace::Trickle) {
        // Stopped by the bound, within a collect window or two after it.
        QVERIFY2(elapsed >= kShortAnswerBoundMs, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < kShortAnswerBoundMs + 3000, qPrintable(QString::number(elapsed)));
        return;
    }

    // The next exchange finds the connection still flooded: throwing the
    // stale bytes away must end as well.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^WARNING: answer does not end"));
    QByteArray second;
    QCOMPARE(mLink->sendInstruction(ReadFile, second, bytes({0x03, 0x00})),
             int(ExchangeResult::NoAnswer));
    QVERIFY(second.isEmpty());
    if (ProcessStats::peakMemoryMeaningful())
        QVERIFY(ProcessStats::peakMemory() - peakBefore <
                3 * qint64(SocketManager::kMaxCollectBytes));
}

ORVANE_NETWORK_TEST_MAIN(TestLinkEndless)
#include "tst_linkendless.moc"
