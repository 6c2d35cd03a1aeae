// Player and playlist commands against a scripted device on 192.168.2.1:8000:
// the exact frames, what each answer does, and the state kept on success and
// on failure.
#include "debuglines.h"
#include "devicebytes.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "playlistmanager.h"
#include "playlistresult.h"
#include "sharedcontrollink.h"
#include "socketmanager.h"
#include "usingplaylist.h"
#include "workingdir.h"

#include <QtTest>

#include <functional>

using Call = std::function<int(PlayListManager &)>;
// Lets the std::function calls sit in a QTest data column and come back through QFETCH.
Q_DECLARE_METATYPE(Call)

using namespace DeviceBytes;

namespace {

// Reads the kept list index through a signed char, so a stored -1 comes back as -1 rather than
// 255; the call's result code is ignored.
int listIndexOf(PlayListManager &m)
{
    signed char index = 0;
    m.getPlayListIndex(index);
    return index;
}

} // namespace

class TestPlayListCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void frames_data();
    void frames();
    void stateAfterSuccess();
    void stateAfterFailure();
    void playingIndexAnswer_data();
    void playingIndexAnswer();
    void stepping_data();
    void stepping();
    void listAnswersDecoded();

private:
    // Full answer the device gives to `code` from now on; empty: echo the head.
    void answer(int code, const QByteArray &bytes);

    // Link to the scripted device: it counts every frame sent, and drop() and restore() cut and
    // bring back the connection.
    SharedControlLink mLink;
    QMutex mAnswersMutex;
    // Scripted replies by command code; the mutex is needed because the responder reads them on
    // the scripted device's thread while test code writes them.
    QHash<int, QByteArray> mAnswers;
    WorkingDir mWorkDir;
};

void TestPlayListCommands::initTestCase()
{
    // updatePlayList leaves a local copy in the current directory.
    QVERIFY(mWorkDir.isValid());

    // The responder keys on byte 3 (counting from 0) of each frame, so frame 05 35A4 0C 00 00
    // looks up 0x0C. Frames of three bytes or fewer get -1, which no test stores, so they are
    // echoed like any code without a scripted reply.
    QVERIFY(mLink.open([this](const QByteArray &frame) {
        const int code = frame.size() > 3 ? quint8(frame.at(3)) : -1;
        QByteArray bytes;
        {
            QMutexLocker lock(&mAnswersMutex);
            bytes = mAnswers.value(code);
        }
        if (bytes.isEmpty())
            return FakeDevice::echoHead()(frame);
        return QList<Chunk>{{0, bytes, false}};
    }));
}

void TestPlayListCommands::init()
{
    QMutexLocker lock(&mAnswersMutex);
    // Cleared before every test function, so a reply scripted by one test never answers another.
    mAnswers.clear();
}

void TestPlayListCommands::cleanup()
{
    // Brings the link back after each test; stateAfterFailure drops it, and every later test needs
    // a working connection.
    QVERIFY(mLink.restore());
}

void TestPlayListCommands::cleanupTestCase()
{
    mLink.close();
}

void TestPlayListCommands::answer(int code, const QByteArray &bytes)
{
    QMutexLocker lock(&mAnswersMutex);
    mAnswers.insert(code, bytes);
}

// Each row holds the call, its expected result and the one frame it must send.
// playSpecificItem(300) puts the index big-endian into bytes 4 and 5 (01 2C), while -1 travels as
// 00 FF. deletePlayItem sets byte 4 to 01 for video files and 00 for the play list. It refuses
// indices such as -1 and 256 without sending anything.
void TestPlayListCommands::frames_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("frame"); // empty: nothing may be sent

    auto row = [](const char *name, Call call, int result, const char *frame) {
        QTest::newRow(name) << call << result << hex(frame);
    };
    row(
        "setUsingPlayList 2", [](PlayListManager &m) { return m.setUsingPlayList(2); },
        int(PlayListResult::Ok), "05 35A4 35 00 02");
    row(
        "setUsingPlayList -1", [](PlayListManager &m) { return m.setUsingPlayList(-1); },
        int(PlayListResult::Ok), "05 35A4 35 00 FF");
    row(
        "deletePlayList 3", [](PlayListManager &m) { return m.deletePlayList(3); },
        int(PlayListResult::Ok), "05 35A4 34 00 03");
    row(
        "setDeviceSwitch on", [](PlayListManager &m) { return m.setDeviceSwitch(true); },
        int(PlayListResult::Ok), "05 35A4 01 00 00");
    row(
        "setDeviceSwitch off", [](PlayListManager &m) { return m.setDeviceSwitch(false); },
        int(PlayListResult::Ok), "05 35A4 02 00 00");
    // Sends the same frame as setDeviceSwitch(true); the two differ only in the kept switch state,
    // checked in stateAfterSuccess.
    row(
        "switchOnPlayer", [](PlayListManager &m) { return m.switchOnPlayer(); },
        int(PlayListResult::Ok), "05 35A4 01 00 00");
    row(
        "switchOffPlayer", [](PlayListManager &m) { return m.switchOffPlayer(); },
        int(PlayListResult::Ok), "05 35A4 02 00 00");
    row(
        "pausePlayer", [](PlayListManager &m) { return m.pausePlayer(); }, int(PlayListResult::Ok),
        "05 35A4 06 00 00");
    row(
        "continuePlayer", [](PlayListManager &m) { return m.continuePlayer(); },
        int(PlayListResult::Ok), "05 35A4 07 00 00");
    row(
        "playSpecificItem 300", [](PlayListManager &m) { return m.playSpecificItem(300); },
        int(PlayListResult::Ok), "05 35A4 08 01 2C");
    row(
        "playSpecificItem -1", [](PlayListManager &m) { return m.playSpecificItem(-1); },
        int(PlayListResult::Ok), "05 35A4 08 00 FF");
    row(
        "playSpecificItem 0", [](PlayListManager &m) { return m.playSpecificItem(0); },
        int(PlayListResult::Ok), "05 35A4 08 00 00");
    row(
        "playSpecificItem 256", [](PlayListManager &m) { return m.playSpecificItem(256); },
        int(PlayListResult::Ok), "05 35A4 08 01 00");
    row(
        "deletePlayItem 255 of play list",
        [](PlayListManager &m) { return m.deletePlayItem(255, false); }, int(PlayListResult::Ok),
        "05 35A4 04 00 FF");
    row(
        "deletePlayItem 0 of video files",
        [](PlayListManager &m) { return m.deletePlayItem(0, true); }, int(PlayListResult::Ok),
        "05 35A4 04 01 00");
    row(
        "deletePlayItem 256 refused",
        [](PlayListManager &m) { return m.deletePlayItem(256, false); },
        int(PlayListResult::IndexOutOfRange), "");
    row(
        "deletePlayItem 256 video refused",
        [](PlayListManager &m) { return m.deletePlayItem(256, true); },
        int(PlayListResult::IndexOutOfRange), "");
    // -1 would travel as FF and delete item 255.
    row(
        "deletePlayItem -1 refused", [](PlayListManager &m) { return m.deletePlayItem(-1, true); },
        int(PlayListResult::IndexOutOfRange), "");
    row(
        "clearPlayList", [](PlayListManager &m) { return m.clearPlayList(); },
        int(PlayListResult::Ok), "05 35A4 05 00 00");
    row(
        "clearVideoList", [](PlayListManager &m) { return m.clearVideoList(); },
        int(PlayListResult::Ok), "05 35A4 05 01 00");
    // The device only echoes the head here, so the decoders refuse the answer.
    row(
        "getPlayList 4",
        [](PlayListManager &m) {
            QList<PlayListItem> items;
            return m.getPlayList(4, items);
        },
        int(PlayListResult::ShortPlayList), "05 35A4 0B 01 04");
    row(
        "getPlayList -1",
        [](PlayListManager &m) {
            QList<PlayListItem> items;
            return m.getPlayList(-1, items);
        },
        int(PlayListResult::ShortPlayList), "05 35A4 0B 01 FF");
    row(
        "getVideoList",
        [](PlayListManager &m) {
            QList<VideoItem> videos;
            return m.getVideoList(videos);
        },
        int(PlayListResult::BadAnswer), "05 35A4 0B 03 00");
    row(
        "getPlayingItemIndex",
        [](PlayListManager &m) {
            int index = 0;
            return m.getPlayingItemIndex(index);
        },
        int(PlayListResult::BadAnswer), "05 35A4 0C 00 00");
}

void TestPlayListCommands::frames()
{
    QFETCH(Call, call);
    QFETCH(int, result);
    QFETCH(QByteArray, frame);

    PlayListManager m;
    const int before = mLink.frameCount();
    // Counting from the frame total before the call keeps earlier traffic out. Comparing the whole
    // list also demands that no second frame follows.
    QCOMPARE(call(m), result);
    const QList<QByteArray> expected =
        frame.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{frame};
    QCOMPARE(mLink.framesSince(before), expected);
}

// Successful calls move the kept state: the list index goes from -1 to 4, the switch follows
// setDeviceSwitch, and the playing index goes to 300. Pause and continue set player state 4 and 3.
void TestPlayListCommands::stateAfterSuccess()
{
    PlayListManager m;
    QCOMPARE(listIndexOf(m), -1);
    QCOMPARE(m.setUsingPlayList(4), int(PlayListResult::Ok));
    QCOMPARE(listIndexOf(m), 4);

    QCOMPARE(m.setDeviceSwitch(false), int(PlayListResult::Ok));
    QVERIFY(!m.isDeviceSwitchOn());
    QCOMPARE(m.setDeviceSwitch(true), int(PlayListResult::Ok));
    QVERIFY(m.isDeviceSwitchOn());
    // The plain switch commands do not touch the kept state.
    QCOMPARE(m.switchOffPlayer(), int(PlayListResult::Ok));
    QVERIFY(m.isDeviceSwitchOn());

    QCOMPARE(m.pausePlayer(), int(PlayListResult::Ok));
    QCOMPARE(m.getPlayerState(), 4);
    QCOMPARE(m.continuePlayer(), int(PlayListResult::Ok));
    QCOMPARE(m.getPlayerState(), 3);

    QCOMPARE(m.playSpecificItem(300), int(PlayListResult::Ok));
    QCOMPARE(usingPlayList(m).playing, 300);
}

void TestPlayListCommands::stateAfterFailure()
{
    // With the connection gone every exchange fails at once with 3.
    mLink.drop();
    PlayListManager m;
    // The frame count taken here must still match at the end: with the link dropped, no frame
    // reaches the device.
    const int before = mLink.frameCount();

    QCOMPARE(m.setUsingPlayList(4), int(PlayListResult::NoAnswer));
    QCOMPARE(listIndexOf(m), -1);
    QCOMPARE(m.setDeviceSwitch(false), int(PlayListResult::NoAnswer));
    QVERIFY(m.isDeviceSwitchOn());
    QCOMPARE(m.playSpecificItem(9), int(PlayListResult::NoAnswer));
    QCOMPARE(usingPlayList(m).playing, 0);
    // Pause and continue show the requested state even so.
    QCOMPARE(m.pausePlayer(), int(PlayListResult::NoAnswer));
    QCOMPARE(m.getPlayerState(), 4);
    QCOMPARE(m.continuePlayer(), int(PlayListResult::NoAnswer));
    QCOMPARE(m.getPlayerState(), 3);

    int index = 42;
    // The index query and the next step report BadAnswer rather than NoAnswer, and leave the
    // caller's 42 in place.
    QCOMPARE(m.getPlayingItemIndex(index), int(PlayListResult::BadAnswer));
    QCOMPARE(index, 42);
    QCOMPARE(m.playNextPlayItem(index), int(PlayListResult::BadAnswer));
    QCOMPARE(index, 42);
    QList<PlayListItem> items{PlayListItem()};
    // Registered before the call, so the line is expected rather than printed. getPlayList then
    // returns NoAnswer and keeps the caller's one item.
    QTest::ignoreMessage(QtDebugMsg, "read file list failed!");
    QCOMPARE(m.getPlayList(1, items), int(PlayListResult::NoAnswer));
    QCOMPARE(items.size(), 1);
    QList<VideoItem> videos;
    QCOMPARE(m.getVideoList(videos), int(PlayListResult::NoAnswer));
    QVERIFY(videos.isEmpty());

    QCOMPARE(mLink.frameCount(), before);
    QVERIFY(mLink.restore());
    QCOMPARE(m.switchOnPlayer(), int(PlayListResult::Ok)); // the link works again
}

void TestPlayListCommands::playingIndexAnswer_data()
{
    // The payload follows the three head bytes. One byte is read signed (FF gives -1), and two
    // bytes as a signed big-endian number (01 2C gives 300, FF FF gives -1). Any other length is a
    // bad answer. A reply carrying code 0B to the 0C query is refused like a head-only one.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("index");
    // Whether the "no usable answer" line is logged: only for a missing or
    // head-only answer, not for one of the wrong length.
    QTest::addColumn<bool>("logged");

    QTest::newRow("one byte") << hex("35A40C 05") << int(PlayListResult::Ok) << 5 << false;
    QTest::newRow("one byte, signed") << hex("35A40C FF") << int(PlayListResult::Ok) << -1 << false;
    QTest::newRow("two bytes") << hex("35A40C 00C8") << int(PlayListResult::Ok) << 200 << false;
    QTest::newRow("two bytes, big-endian")
        << hex("35A40C 012C") << int(PlayListResult::Ok) << 300 << false;
    QTest::newRow("two bytes, signed")
        << hex("35A40C FFFF") << int(PlayListResult::Ok) << -1 << false;
    QTest::newRow("three bytes") << hex("35A40C 00C801") << int(PlayListResult::BadAnswer) << 42
                                 << false;
    QTest::newRow("head only") << hex("35A40C") << int(PlayListResult::BadAnswer) << 42 << true;
    QTest::newRow("answer to another code")
        << hex("35A40B 05") << int(PlayListResult::BadAnswer) << 42 << true;
}

void TestPlayListCommands::playingIndexAnswer()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    QFETCH(int, index);
    QFETCH(bool, logged);

    answer(0x0C, reply);
    PlayListManager m;
    // Starts at 42, so a call that does not write the index is visible.
    int got = 42;
    int ret = -1;
    QStringList lines;
    {
        // Debug lines written during the call; the scripted device's thread
        // may log too.
        DebugLines log(DebugLines::Keep::Silent);
        ret = m.getPlayingItemIndex(got);
        lines = log.taken();
    }
    QCOMPARE(ret, result);
    // Only this line is counted, so other captured lines do not affect the check.
    QCOMPARE(lines.count(QStringLiteral("socket response error, return")), logged ? 1 : 0);
    QCOMPARE(got, index);
    QCOMPARE(usingPlayList(m).playing, 0); // only the play commands set it
}

void TestPlayListCommands::stepping_data()
{
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("itemCount");
    QTest::addColumn<QByteArray>("current"); // answer to the index query
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("index");
    // Each row gives the step direction, how many items the kept playlist holds, the reply to the
    // index query, the result, the index handed back and the exact frames sent.
    QTest::addColumn<QList<QByteArray>>("sent");

    const QByteArray query = hex("05 35A4 0C 00 00");
    // Builds the play frame for item i with the index as two big-endian bytes: play(299) gives 05
    // 35A4 08 01 2B.
    auto play = [](int i) {
        return hex("05 35A4 08") +
               QByteArray::fromHex(QByteArray::number(i, 16).rightJustified(4, '0'));
    };
    using F = QList<QByteArray>;

    // Next adds one to the playing index and wraps to 0 past the end, both for an index of 200 in
    // a list of 3 and for -1. Previous subtracts one and wraps from 0 to the last item, which is
    // 299 in a list of 300.
    QTest::newRow("next in the middle")
        << true << 3 << hex("35A40C 00") << int(PlayListResult::Ok) << 1 << F{query, play(1)};
    QTest::newRow("next after the last wraps to the first")
        << true << 3 << hex("35A40C 02") << int(PlayListResult::Ok) << 0 << F{query, play(0)};
    QTest::newRow("next beyond the list wraps")
        << true << 3 << hex("35A40C 00C8") << int(PlayListResult::Ok) << 0 << F{query, play(0)};
    QTest::newRow("next with nothing playing")
        << true << 3 << hex("35A40C FF") << int(PlayListResult::Ok) << 0 << F{query, play(0)};
    QTest::newRow("next with no known items plays the first")
        << true << 0 << hex("35A40C 04") << int(PlayListResult::Ok) << 0 << F{query, play(0)};
    QTest::newRow("previous in the middle")
        << false << 3 << hex("35A40C 02") << int(PlayListResult::Ok) << 1 << F{query, play(1)};
    QTest::newRow("previous before the first wraps to the last")
        << false << 3 << hex("35A40C 00") << int(PlayListResult::Ok) << 2 << F{query, play(2)};
    QTest::newRow("previous in a list of 300")
        << false << 300 << hex("35A40C 0000") << int(PlayListResult::Ok) << 299
        << F{query, play(299)};
    // Stepping back through an empty list returns EmptyList before any query is sent; a bad index
    // answer stops after the query.
    QTest::newRow("previous with no known items sends nothing")
        << false << 0 << hex("35A40C 02") << int(PlayListResult::EmptyList) << 42 << F{};
    QTest::newRow("previous with a bad index answer")
        << false << 3 << hex("35A40C 000102") << int(PlayListResult::BadAnswer) << 42 << F{query};
    QTest::newRow("next with a bad index answer")
        << true << 3 << hex("35A40C") << int(PlayListResult::BadAnswer) << 42 << F{query};
}

void TestPlayListCommands::stepping()
{
    QFETCH(bool, next);
    QFETCH(int, itemCount);
    QFETCH(QByteArray, current);
    QFETCH(int, result);
    QFETCH(int, index);
    QFETCH(QList<QByteArray>, sent);

    PlayListManager m;
    QByteArray lines;
    // One line per item in the playlist's own format, loaded through updatePlayList so the manager
    // knows the list length; an itemCount of 0 loads an empty list.
    for (int i = 0; i < itemCount; ++i)
        lines += "clip" + QByteArray::number(i) + ".mp4,1M,1,\r\n";
    QCOMPARE(m.updatePlayList(hex("35A40C0000") + "list.txt", readFileAnswer(lines), QByteArray()),
             int(PlayListResult::Ok));

    answer(0x0C, current);
    // Counted after loading, so only the frames of the step itself are compared.
    const int before = mLink.frameCount();
    int got = 42;
    QCOMPARE(next ? m.playNextPlayItem(got) : m.playPrevPlayItem(got), result);
    QCOMPARE(got, index);
    QCOMPARE(mLink.framesSince(before), sent);
    // The kept playing index moves only when the step succeeds, so it is checked only then.
    if (result == 0)
        QCOMPARE(usingPlayList(m).playing, index);
}

void TestPlayListCommands::listAnswersDecoded()
{
    PlayListManager m;
    // Both list queries use code 0B, so the same key serves the playlist answer and then the video
    // answer. Playlist lines are name,size,cycles; video lines are name;size.
    answer(0x0B, readFileAnswer("a.mp4,1M,2,\r\nb.mp4,3M,4,\r\n"));
    QList<PlayListItem> items;
    QCOMPARE(m.getPlayList(0, items), int(PlayListResult::Ok));
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(1).name, QStringLiteral("b.mp4"));
    QCOMPARE(items.at(1).cycles, 4);

    answer(0x0B, readFileAnswer("a.mp4;10M\nb.mp4;20M\n"));
    QList<VideoItem> videos;
    QCOMPARE(m.getVideoList(videos), int(PlayListResult::Ok));
    QCOMPARE(videos.size(), 2);
    QCOMPARE(videos.at(0).name, QStringLiteral("a.mp4"));
    QCOMPARE(videos.at(1).size, QStringLiteral("20M"));
}

ORVANE_NETWORK_TEST_MAIN(TestPlayListCommands)
#include "tst_playlistcommands.moc"
