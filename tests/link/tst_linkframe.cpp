// The control exchange: request frames on the wire, how answers are collected
// and recognised, and the result codes.
#include "answerassembly.h"
#include "fakedevice.h"
#include "linktestsupport.h"
#include "netnsguard.h"
#include "socketmanager.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

using LinkTest::answerHead;
using LinkTest::bytes;

// Chunk is registered as a metatype so that QList<Chunk> can serve as a test-data column.
Q_DECLARE_METATYPE(Chunk)

class TestLinkFrame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestFrame_data();
    void requestFrame();
    void oversizePayloadSendsNothing();
    void staleBytesAreDiscarded_data();
    void staleBytesAreDiscarded();
    void answerCollection_data();
    void answerCollection();
    void answerAssembly_data();
    void answerAssembly();
    void debugLines_data();
    void debugLines();
    void notConnectedFailsAtOnce();
    void silentDeviceTimesOut();

private:
    std::unique_ptr<FakeDevice> mDevice;
    SocketManager *mLink = SocketManager::getInstance();
};

void TestLinkFrame::init()
{
    mDevice = LinkTest::connectedDevice();
    QVERIFY(mDevice);
}

void TestLinkFrame::cleanup()
{
    mDevice.reset();
}

void TestLinkFrame::requestFrame_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("frame");

    // longest holds 252 bytes, the largest payload accepted. In every row the frame's first byte
    // is the payload length plus 3: a 2-byte payload gives 0x05, 1 byte gives 0x04, and 252 bytes
    // give 0xFF.
    QByteArray longest;
    for (int i = 0; i < 252; ++i)
        longest.append(char(i * 7));

    // An empty payload is sent as two zero bytes, so its frame has the same six-byte length as a
    // two-byte payload.
    QTest::newRow("empty payload goes out as 00 00")
        << int(SwitchOnPlayer) << QByteArray() << bytes({0x05, 0x35, 0xA4, 0x01, 0x00, 0x00});
    QTest::newRow("empty ReadFile")
        << int(ReadFile) << QByteArray() << bytes({0x05, 0x35, 0xA4, 0x0B, 0x00, 0x00});
    QTest::newRow("SetUsingPlayList 2") << int(SetUsingPlayList) << bytes({0x00, 0x02})
                                        << bytes({0x05, 0x35, 0xA4, 0x35, 0x00, 0x02});
    QTest::newRow("ReadFile video list")
        << int(ReadFile) << bytes({0x03, 0x00}) << bytes({0x05, 0x35, 0xA4, 0x0B, 0x03, 0x00});
    QTest::newRow("one-byte payload")
        << int(AdjustLight) << bytes({0x40}) << bytes({0x04, 0x35, 0xA4, 0x03, 0x40});
    QTest::newRow("252-byte payload, length FF")
        << int(SetStaMode) << longest << bytes({0xFF, 0x35, 0xA4, 0x12}) + longest;
    // 0x1144 is cast to InstructionNum, and only 0x44 appears as the frame's fourth byte.
    QTest::newRow("only the low byte of the code travels")
        << 0x1144 << bytes({0x00, 0x01}) << bytes({0x05, 0x35, 0xA4, 0x44, 0x00, 0x01});
}

void TestLinkFrame::requestFrame()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, frame);
    // The device answers each frame with the head for its code followed by "done", as the final
    // comparison shows.
    mDevice->setControlResponder(FakeDevice::echoHead("done"));

    QByteArray answer;
    QCOMPARE(mLink->sendInstruction(InstructionNum(code), answer, payload),
             int(ExchangeResult::Ok));

    QCOMPARE(mDevice->received(0), frame);
    // Exactly one frame was seen: nothing else went out on the wire.
    QCOMPARE(mDevice->frames().size(), 1);
    QCOMPARE(answer, answerHead(frame.at(3)) + "done");
}

void TestLinkFrame::oversizePayloadSendsNothing()
{
    mDevice->setControlResponder(FakeDevice::echoHead());
    QByteArray answer("cached");
    QTest::ignoreMessage(QtDebugMsg, "sendInstruction: send data size too large, return");
    // By the length rule above, 253 bytes would need a length byte of 256, which a byte cannot
    // hold. The request fails with PayloadTooLong and leaves the caller's answer as it was.
    QCOMPARE(mLink->sendInstruction(SetStaMode, answer, QByteArray(253, 'x')),
             int(ExchangeResult::PayloadTooLong));
    QCOMPARE(answer, QByteArray("cached"));

    // The next exchange's frame must be the first thing the device ever got.
    QCOMPARE(mLink->sendInstruction(PausePlayer, answer, QByteArray()), int(ExchangeResult::Ok));
    // The rejected request left no bytes behind: the device's first bytes are PausePlayer's frame.
    QCOMPARE(mDevice->received(0), bytes({0x05, 0x35, 0xA4, 0x06, 0x00, 0x00}));
}

void TestLinkFrame::staleBytesAreDiscarded_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("stale");

    // Stale bytes land in the client's socket before the request, whether an old answer with a
    // head or junk with a zero byte inside.
    QTest::newRow("late file answer before a ReadFile")
        << int(ReadFile) << answerHead(0x0B) + "old";
    QTest::newRow("late state before GetDeviceState")
        << int(GetDeviceState) << answerHead(0x0A) + "old state";
    QTest::newRow("junk before a command") << int(SwitchOffPlayer) << QByteArray("junk\0junk", 9);
}

void TestLinkFrame::staleBytesAreDiscarded()
{
    QFETCH(int, code);
    QFETCH(QByteArray, stale);
    mDevice->setControlResponder(FakeDevice::echoHead("fresh"));

    // Returns once the client's kernel holds the bytes.
    mDevice->push(stale);

    QByteArray answer;
    QCOMPARE(mLink->sendInstruction(InstructionNum(code), answer, QByteArray()),
             int(ExchangeResult::Ok));
    // Only the fresh reply is in the answer, so whatever sat in the socket before the request was
    // thrown away rather than read as its answer.
    QCOMPARE(answer, answerHead(code) + "fresh");
}

void TestLinkFrame::answerCollection_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<Chunk>>("chunks");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("result");

    const QByteArray state = answerHead(0x0A) + "state";
    // The debug rows below fix answerHead at three bytes: a head plus a 14-byte tail is counted as
    // 17.
    const QByteArray file = answerHead(0x0B);

    // before is the caller's answer on entry and after is what it holds on return. dropped counts
    // the wrong-protocol warnings expected.
    QTest::newRow("recognised answer replaces the cached one")
        << int(GetDeviceState) << QByteArray("cached") << QList<Chunk>{{0, state, false}} << state
        << 0 << int(ExchangeResult::Ok);
    // A query's answer must begin with its own head, or the request failed
    // (a late answer to an earlier request is not this one's).
    QTest::newRow("answer of another code is dropped, the query fails")
        << int(GetDeviceState) << QByteArray("cached")
        << QList<Chunk>{{0, answerHead(0x0C) + "x", false}} << QByteArray("cached") << 1
        << int(ExchangeResult::NoAnswer);
    // Two bytes are too few to hold a head, so the query gets no answer.
    QTest::newRow("two-byte answer is dropped, the query fails")
        << int(GetDeviceState) << QByteArray("cached")
        << QList<Chunk>{{0, bytes({0x35, 0xA4}), false}} << QByteArray("cached") << 1
        << int(ExchangeResult::NoAnswer);
    // After a complete non-file answer, a later chunk is dropped with one warning. The result
    // stays Ok and the answer keeps the state.
    QTest::newRow("continuation of a non-file answer is dropped")
        << int(GetDeviceState) << QByteArray()
        << QList<Chunk>{{0, state, false}, {300, "more", false}} << state << 1
        << int(ExchangeResult::Ok);
    // The device closing right after its answer does not lose that answer.
    QTest::newRow("answer kept when the device hangs up after it")
        << int(GetDeviceState) << QByteArray("cached") << QList<Chunk>{{0, state, true}} << state
        << 0 << int(ExchangeResult::Ok);
    QTest::newRow("file answer kept when the device hangs up after its tail")
        << int(ReadFile) << QByteArray()
        << QList<Chunk>{{0, file + "one,", false}, {300, "two", true}} << file + "one,two" << 0
        << int(ExchangeResult::Ok);
    // Headerless ReadFile bytes are no answer: the result is NoAnswer, the caller's buffer is
    // untouched, and no protocol warning is logged.
    QTest::newRow("headerless ReadFile data alone fails, the answer kept")
        << int(ReadFile) << QByteArray("kept:") << QList<Chunk>{{0, "tail", false}}
        << QByteArray("kept:") << 0 << int(ExchangeResult::NoAnswer);
    QTest::newRow("ReadFile answer of another code fails")
        << int(ReadFile) << QByteArray() << QList<Chunk>{{0, answerHead(0x0C) + "x", false}}
        << QByteArray() << 0 << int(ExchangeResult::NoAnswer);
    // The chunk starts with another code's head, so all of it is dropped, the right answer inside
    // included.
    QTest::newRow("late answer and this one's in one chunk: the query fails")
        << int(GetUsingPlayList) << QByteArray("cached")
        << QList<Chunk>{{0, answerHead(0x0A) + "late" + answerHead(0x0C) + "name", false}}
        << QByteArray("cached") << 1 << int(ExchangeResult::NoAnswer);
    // A head of this ReadFile's own code in a later window starts the answer again; the late bytes
    // before it vanish without a warning.
    QTest::newRow("late answer, then this one's head in the next window replaces it")
        << int(ReadFile) << QByteArray()
        << QList<Chunk>{{0, answerHead(0x0C) + "late", false}, {300, file + "list", false}}
        << file + "list" << 0 << int(ExchangeResult::Ok);
    // PausePlayer is no query: an answer of another code is dropped with a warning, yet the
    // request counts as answered and the cached value stays.
    QTest::newRow("any answer counts for an instruction that is no query")
        << int(PausePlayer) << QByteArray("cached")
        << QList<Chunk>{{0, answerHead(0x0C) + "late", false}} << QByteArray("cached") << 1
        << int(ExchangeResult::Ok);
    // Later windows, 300 and 200 ms apart, append to the file answer begun by the head in the
    // first.
    QTest::newRow("ReadFile answer in three windows arrives whole")
        << int(ReadFile) << QByteArray()
        << QList<Chunk>{{0, file + "one,", false}, {300, "two,", false}, {200, "three", false}}
        << file + "one,two,three" << 0 << int(ExchangeResult::Ok);
    // A state record and the player's index have a fixed length: the
    // exchange ends once it is there, so a second answer that follows
    // within the same window is not taken for this one.
    const QByteArray record = answerHead(0x0A) + QByteArray(58, 'r');
    // The index is 5 bytes: a 3-byte head plus two.
    const QByteArray index = answerHead(0x0C) + bytes({0x00, 0x02});
    // record is 3 + 58 = 61 bytes and already whole, so the second answer 60 ms later is not
    // appended to it.
    QTest::newRow("whole state record ends the answer")
        << int(GetDeviceState) << QByteArray()
        << QList<Chunk>{{0, record, false}, {60, answerHead(0x0A) + "second", false}} << record << 0
        << int(ExchangeResult::Ok);
    QTest::newRow("whole player index ends the answer")
        << int(GetUsingPlayList) << QByteArray()
        << QList<Chunk>{{0, index, false}, {60, answerHead(0x0C) + "second", false}} << index << 0
        << int(ExchangeResult::Ok);
    // At 40 of 61 bytes the record is not whole, so the window keeps collecting and the next
    // bytes, their head included, are appended.
    QTest::newRow("short state record waits out the window")
        << int(GetDeviceState) << QByteArray()
        << QList<Chunk>{{0, record.left(40), false}, {60, answerHead(0x0A) + "later", false}}
        << record.left(40) + answerHead(0x0A) + "later" << 0 << int(ExchangeResult::Ok);
    // A second ReadFile head in a later window replaces what came before it.
    QTest::newRow("later ReadFile chunk with header replaces")
        << int(ReadFile) << QByteArray()
        << QList<Chunk>{{0, file + "old", false}, {300, file + "new", false}} << file + "new" << 0
        << int(ExchangeResult::Ok);
}

void TestLinkFrame::answerCollection()
{
    QFETCH(int, code);
    QFETCH(QByteArray, before);
    QFETCH(QList<Chunk>, chunks);
    QFETCH(QByteArray, after);
    QFETCH(int, dropped);
    QFETCH(int, result);
    // The responder returns the same chunks, each after its delay, for whatever frame arrives.
    mDevice->setControlResponder([chunks](const QByteArray &) { return chunks; });

    // Each expected warning must appear, and any result other than 0 (Ok) must also log the
    // failure line.
    for (int i = 0; i < dropped; ++i)
        QTest::ignoreMessage(QtDebugMsg, "WARNING: wrong protocol of answer, ignore read data");
    if (result != 0)
        QTest::ignoreMessage(QtDebugMsg, "WARNING: no answer to this request, request failed");
    QByteArray answer = before;
    QCOMPARE(mLink->sendInstruction(InstructionNum(code), answer, QByteArray()), result);
    QCOMPARE(answer, after);
}

// The collection rule alone, without a device: the chunks as read, in order.
void TestLinkFrame::answerAssembly_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("bound");
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("received");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("overBound");

    // The device-free rows use the real byte bound except where a small one shows the cut.
    const int real = AnswerAssembly::kMaxBytes;
    const QByteArray record = answerHead(0x0A) + QByteArray(58, 'r');
    const QByteArray file = answerHead(0x0B);

    QTest::newRow("state record split in two is whole after the second")
        << int(GetDeviceState) << real << QList<QByteArray>{record.left(30), record.mid(30)}
        << record.left(30) << 61 << false << false;
    // The 4 junk bytes are counted in received (4 + 61 = 65), but the answer starts at the head.
    QTest::newRow("state record in one chunk is whole")
        << int(GetDeviceState) << real << QList<QByteArray>{"junk", record} << record << 65 << true
        << false;
    // received counts every byte read: 5 + 2 + 6 + 1 = 14. The third chunk's head drops "a,b,",
    // and "c" follows "new".
    QTest::newRow("file pieces follow their head, a later head starts the answer again")
        << int(ReadFile) << real
        << QList<QByteArray>{file + "a,", "b,", answerHead(0x0B) + "new", "c"} << file + "newc"
        << 14 << false << false;
    // With a 10-byte bound, the first chunk's 7 bytes leave room for 3 more, so "567" is taken and
    // "89" is not.
    QTest::newRow("bytes past the bound are not taken")
        << int(ReadFile) << 10 << QList<QByteArray>{file + "1234", "56789"} << file + "1234567"
        << 10 << false << true;
    // Only 2 of the 5 bytes fit the bound, fewer than a head, so nothing counts as the answer.
    QTest::newRow("a head cut by the bound is no head")
        << int(GetUsingPlayList) << 2 << QList<QByteArray>{answerHead(0x0C) + bytes({0x00, 0x02})}
        << QByteArray() << 2 << false << true;
}

void TestLinkFrame::answerAssembly()
{
    QFETCH(int, code);
    QFETCH(int, bound);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, answer);
    QFETCH(int, received);
    QFETCH(bool, whole);
    QFETCH(bool, overBound);

    const auto instruction = InstructionNum(code);
    // knownLength supplies the fixed answer length, if any, for the instruction with an empty
    // payload, and chunks are fed straight in without a socket.
    AnswerAssembly assembly(instruction, AnswerAssembly::knownLength(instruction, QByteArray()),
                            QByteArray(), bound);
    for (const QByteArray &chunk : chunks)
        assembly.add(chunk);
    QCOMPARE(assembly.answer(), answer);
    QCOMPARE(assembly.received(), received);
    QCOMPARE(assembly.isWhole(), whole);
    QCOMPARE(assembly.isOverBound(), overBound);
}

void TestLinkFrame::debugLines_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<Chunk>>("chunks");
    QTest::addColumn<QStringList>("lines");

    // The 3-byte head plus the 14-byte tail make 17 bytes. After the first 7 bytes (head and
    // "0123"), the logged text runs up to the zero byte, giving "state".
    QTest::newRow("empty payload, text from the eighth byte to a zero byte")
        << int(GetDeviceState) << QByteArray()
        << QList<Chunk>{{0, answerHead(0x0A) + QByteArray("0123state\0junk", 14), false}}
        << QStringList{"Tesk: SocketManager::sendInstruction 10",
                       "sendInstruction: send data is empty", "socket send data size: 6",
                       "Tesk: read ready, bytesAvailable: 17",
                       "Tesk: data.size : 17 read data: state"};
    // With a non-empty payload there is no empty-payload line. The text is logged before the code
    // is checked, and the warning follows.
    QTest::newRow("answer of another code")
        << int(PausePlayer) << bytes({0x00, 0x01})
        << QList<Chunk>{{0, answerHead(0x07) + "abcdXYZ", false}}
        << QStringList{"Tesk: SocketManager::sendInstruction 6", "socket send data size: 6",
                       "Tesk: read ready, bytesAvailable: 10",
                       "Tesk: data.size : 10 read data: XYZ",
                       "WARNING: wrong protocol of answer, ignore read data"};
    // Each window logs its own size and text; the second chunk's text also starts at its eighth
    // byte, after "4567890".
    QTest::newRow("file answer in two windows")
        << int(ReadFile) << bytes({0x03, 0x00})
        << QList<Chunk>{{0, answerHead(0x0B) + "0123one", false}, {300, "4567890two", false}}
        << QStringList{"Tesk: SocketManager::sendInstruction 11", "socket send data size: 6",
                       "Tesk: read ready, bytesAvailable: 10",
                       "Tesk: data.size : 10 read data: one",
                       "Tesk: data.size : 10 read data: two"};
    // The oversized payload logs only the entry line and the refusal; nothing is sent, so no size
    // line follows.
    QTest::newRow("payload too long")
        << int(SetStaMode) << QByteArray(253, 'k') << QList<Chunk>{}
        << QStringList{"Tesk: SocketManager::sendInstruction 18",
                       "sendInstruction: send data size too large, return"};
}

// The exchange's log lines are read by people diagnosing a device; their
// texts and order are fixed.
void TestLinkFrame::debugLines()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QFETCH(QList<Chunk>, chunks);
    QFETCH(QStringList, lines);
    mDevice->setControlResponder([chunks](const QByteArray &) { return chunks; });

    QStringList logged;
    {
        // The capture lives only inside this scope, so the comparison below is not itself
        // captured.
        DebugLines capture;
        QByteArray answer;
        // The result is ignored here; only the logged lines are checked.
        mLink->sendInstruction(InstructionNum(code), answer, payload);
        logged = capture.taken();
    }
    QCOMPARE(logged, lines);
}

void TestLinkFrame::notConnectedFailsAtOnce()
{
    // Nothing listens there: the attempt is refused and the socket is down.
    QCOMPARE(mLink->connectToHost(QStringLiteral("192.168.2.1"), 8009), int(ExchangeResult::Ok));

    // connectToHost returned Ok although nothing listens on that port; the refusal only shows in
    // the next request.
    QByteArray answer("cached");
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(mLink->sendInstruction(GetDeviceState, answer, QByteArray()),
             int(ExchangeResult::NoAnswer));
    // 4000 ms is below the five-second answer wait, so the request must fail because the socket is
    // down, not by timing out.
    QVERIFY2(clock.elapsed() < 4000, "waited for an answer on a socket that is down");
    QCOMPARE(answer, QByteArray("cached"));
}

void TestLinkFrame::silentDeviceTimesOut()
{
    // A null responder never answers.
    mDevice->setControlResponder(nullptr);
    QByteArray answer("cached state");
    QElapsedTimer clock;
    clock.start();
    QTest::ignoreMessage(QtDebugMsg, "Tesk: server answer timeout");
    QCOMPARE(mLink->sendInstruction(GetDeviceState, answer, QByteArray()),
             int(ExchangeResult::NoAnswer));
    // The full wait of about five seconds runs out, and the frame still went out exactly once.
    QVERIFY(clock.elapsed() >= 4900);
    QCOMPARE(answer, QByteArray("cached state"));
    QCOMPARE(mDevice->frames(), QList<QByteArray>{bytes({0x05, 0x35, 0xA4, 0x0A, 0x00, 0x00})});
}

ORVANE_NETWORK_TEST_MAIN(TestLinkFrame)
#include "tst_linkframe.moc"
