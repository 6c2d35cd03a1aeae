// A device that stops answering: after the set number of requests in a row
// without an answer, further requests fail at once and nothing more is
// written, until a new control connection comes up.
#include "linktestsupport.h"
#include "linktimings.h"
#include "netnsguard.h"
#include "socketmanager.h"

#include <QtTest>

#include <atomic>
#include <memory>

using LinkTest::answerHead;

// Each row sets a silence limit on the shared link, sends requests to a fake device whose answers
// follow a list, then checks every result, how many frames reached the device and whether the link
// ended up silent.
class TestLinkSilence : public QObject
{
    Q_OBJECT

private slots:
    // Shortens the first-answer wait to 300 ms and the collect window to 30 ms, the pair that
    // cleanup restores, so each unanswered request gives up quickly.
    void initTestCase() { LinkTimings::setForTests(300, 30); }
    void cleanupTestCase()
    {
        LinkTimings::setForTests(LinkTimings::kFirstAnswerMs, LinkTimings::kCollectWindowMs);
        // The manager is one instance for the whole process, so the limit goes back to 0, the
        // no-limit case below.
        SocketManager::getInstance()->setSilenceLimit(0);
    }

    void silence_data()
    {
        QTest::addColumn<int>("limit");
        // Per frame the device receives, in order: whether it answers.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("requests");
        // A new control connection before this request (-1: none).
        QTest::addColumn<int>("reconnectBefore");
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<int>("framesSent");
        QTest::addColumn<bool>("silentAfter");

        const int ok = ExchangeResult::Ok;
        const int none = ExchangeResult::NoAnswer;
        // With limit 2, request 1 is answered and requests 2 and 3 are not, which reaches the
        // limit. Requests 4 and 5 fail without a frame, so 3 frames go out and the fourth answer
        // entry is never used.
        QTest::newRow("two unanswered end it")
            << 2 << QList<bool>{true, false, false, true} << 5 << -1
            << QList<int>{ok, none, none, none, none} << 3 << true;
        // Requests 2 and 4 are answered and reset the count, so only requests 5 and 6 make two
        // unanswered in a row. Requests 7 and 8 are refused unwritten, which leaves 6 frames.
        QTest::newRow("an answer in between starts the count again")
            << 2 << QList<bool>{false, true, false, true, false, false, true} << 8 << -1
            << QList<int>{none, ok, none, ok, none, none, none, none} << 6 << true;
        QTest::newRow("no limit") << 0 << QList<bool>{false, false, false, false} << 4 << -1
                                  << QList<int>{none, none, none, none} << 4 << false;
        // Frames 1 and 2 go unanswered and silence the link, and request 3 fails unwritten. The
        // reconnect before index 3 lets request 4 out, and the third answer entry answers it.
        QTest::newRow("a new connection asks again")
            << 2 << QList<bool>{false, false, true} << 4 << 3 << QList<int>{none, none, none, ok}
            << 3 << false;
    }

    void silence()
    {
        QFETCH(int, limit);
        QFETCH(QList<bool>, answers);
        QFETCH(int, requests);
        QFETCH(int, reconnectBefore);
        QFETCH(QList<int>, results);
        QFETCH(int, framesSent);
        QFETCH(bool, silentAfter);

        // Counts frames received, not requests, so a request refused without a frame uses up no
        // entry of answers. The shared pointer keeps one counter behind every copy of the handler.
        auto frameIndex = std::make_shared<std::atomic<int>>(0);
        std::unique_ptr<FakeDevice> device =
            LinkTest::connectedDevice([frameIndex, answers](const QByteArray &frame) {
                const int index = (*frameIndex)++;
                // Frames past the end of the list go unanswered.
                if (!answers.value(index, false))
                    return QList<Chunk>();
                return QList<Chunk>{{0, answerHead(quint8(frame.at(3))) + "OK", false}};
            });
        QVERIFY(device);
        SocketManager *link = SocketManager::getInstance();
        link->setSilenceLimit(limit);

        QList<int> got;
        for (int i = 0; i < requests; ++i) {
            // The new control connection comes just before the request with this index, and it is
            // what clears the silent state in the last row.
            if (i == reconnectBefore)
                QVERIFY(LinkTest::connectControl(*device, "192.168.2.1", 2));
            QByteArray answer;
            got << link->sendInstruction(InstructionNum::GetDeviceState, answer,
                                         QByteArray(2, '\0'));
        }
        QCOMPARE(got, results);
        // A frame written would have arrived by now.
        QTest::qWait(100);
        // The frame count shows that requests refused during silence wrote nothing to the device.
        QCOMPARE(device->frames().size(), framesSent);
        QCOMPARE(link->hasFallenSilent(), silentAfter);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestLinkSilence)
#include "tst_linksilence.moc"
