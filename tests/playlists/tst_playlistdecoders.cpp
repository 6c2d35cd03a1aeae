// Decoders of the device's list answers: boundaries, malformed lines and
// hostile bytes. No sockets.
#include "debuglines.h"
#include "devicebytes.h"
#include "playlistmanager.h"
#include "playlistrecords.h"
#include "playlistresult.h"
#include "usingplaylist.h"

#include <QtTest>

using namespace DeviceBytes;

namespace {

// Device state answer of `size` bytes with the player fields set.
QByteArray stateAnswer(int size, quint8 switchOn, quint8 playHi, quint8 playLo, quint8 listIndex,
                       quint8 playerState)
{
    // Builds a state answer of `size` bytes. Byte 3 is the switch, bytes 6 and 7 are the playing
    // index high and low, byte 50 is the list index and byte 54 is the player state. So only
    // answers of 55 bytes or more carry the last two.
    return StateRecord(size)
        .set(3, switchOn)
        .set(6, playHi)
        .set(7, playLo)
        .set(50, listIndex)
        .set(54, playerState)
        .bytes();
}

} // namespace

class TestPlayListDecoders : public QObject
{
    Q_OBJECT

private slots:
    void metatypesRegistered(); // first: before anything else touches the types
    void multiLists_data();
    void multiLists();
    void playListName_data();
    void playListName();
    void playListData_data();
    void playListData();
    void videoListData_data();
    void videoListData();
    void deviceState_data();
    void deviceState();
    void initialPlayerState();
    void truncatedAnswersStayInside();
};

void TestPlayListDecoders::metatypesRegistered()
{
    // Queued connections and list views look the records up by name.
    PlayListManager m;
    // Relies on constructing a manager to register the names, and demands that lookup by name
    // gives the same ids as the template lookup.
    const int listItemType = QMetaType::type("PlayListItem");
    const int videoType = QMetaType::type("VideoItem");
    QVERIFY(listItemType != QMetaType::UnknownType);
    QVERIFY(videoType != QMetaType::UnknownType);
    QCOMPARE(listItemType, qMetaTypeId<PlayListItem>());
    QCOMPARE(videoType, qMetaTypeId<VideoItem>());
}

void TestPlayListDecoders::multiLists_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("expected");

    // Answers under 7 bytes give no names; readFileAnswer("") is exactly that size, so names start
    // at byte 7. Lines split on line feeds and empty ones drop. One trailing CR per line is
    // removed, and a zero byte ends the text.
    QTest::newRow("empty answer") << QByteArray() << QStringList();
    QTest::newRow("head only") << QByteArray("\x35\xA4\x0B", 3) << QStringList();
    QTest::newRow("7 bytes") << readFileAnswer("") << QStringList();
    QTest::newRow("two names") << readFileAnswer("list1.txt\nlist2.txt\n")
                               << QStringList{"list1.txt", "list2.txt"};
    QTest::newRow("no final line feed") << readFileAnswer("a.txt") << QStringList{"a.txt"};
    QTest::newRow("empty lines dropped")
        << readFileAnswer("\n\na.txt\n\n\nb.txt\n\n") << QStringList{"a.txt", "b.txt"};
    QTest::newRow("CR LF line ends")
        << readFileAnswer("a.txt\r\nb.txt\r\n") << QStringList{"a.txt", "b.txt"};
    QTest::newRow("CR LF with a bare CR line")
        << readFileAnswer("a.txt\r\n\r\nb.txt\r") << QStringList{"a.txt", "b.txt"};
    // Only one trailing CR is taken off, so the line keeps its inner CR and one of its two final
    // CRs.
    QTest::newRow("only the last CR goes")
        << readFileAnswer("a\r.txt\r\r\n") << QStringList{"a\r.txt\r"};
    QTest::newRow("text after zero byte ignored")
        << readFileAnswer(QByteArray("a.txt\nb.txt\0c.txt\n", 18)) << QStringList{"a.txt", "b.txt"};
    QTest::newRow("zero byte first") << readFileAnswer(QByteArray("\0a.txt\n", 7)) << QStringList();
    QTest::newRow("utf-8 name") << readFileAnswer("m\xC3\xBCsik.txt\n")
                                << QStringList{QString::fromUtf8("m\xC3\xBCsik.txt")};
}

void TestPlayListDecoders::multiLists()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, expected);
    PlayListManager m;
    QCOMPARE(m.parseMultiListsData(answer), expected);
}

void TestPlayListDecoders::playListName_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");

    // Under 5 bytes the name passed in is left alone; at exactly 5 it becomes empty. From there
    // the name runs to the first zero byte or to the end.
    QTest::newRow("4 bytes keeps name") << QByteArray("\x35\xA4\x0C\x00", 4) << "previous.txt";
    QTest::newRow("empty keeps name") << QByteArray() << "previous.txt";
    QTest::newRow("5 bytes gives empty") << nameAnswer("") << "";
    QTest::newRow("plain") << nameAnswer("list1.txt") << "list1.txt";
    QTest::newRow("with directories") << nameAnswer("/mnt/sd/list1.txt") << "/mnt/sd/list1.txt";
    QTest::newRow("zero byte ends name")
        << nameAnswer(QByteArray("list1.txt\0garbage", 17)) << "list1.txt";
    // An invalid byte becomes U+FFFD, and decoding carries on with the next byte.
    QTest::newRow("invalid utf-8 does not stop decoding")
        << nameAnswer("a\xFF"
                      "b")
        << QString(QStringLiteral("a") + QChar(0xFFFD) + "b");
}

void TestPlayListDecoders::playListName()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    PlayListManager m;
    QString name = QStringLiteral("previous.txt");
    m.parsePlayListName(answer, name);
    QCOMPARE(name, expected);
}

void TestPlayListDecoders::playListData_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<PlayListItem>>("added");

    using L = QList<PlayListItem>;
    // Under 7 bytes gives ShortPlayList. Each line splits on commas into name, size and cycles. A
    // line with fewer than three fields or an empty size is skipped. Cycles that are not a whole
    // number become 0, so 3x gives 0.
    QTest::newRow("6 bytes rejected")
        << QByteArray("\x35\xA4\x0B\x00\x00\x00", 6) << int(PlayListResult::ShortPlayList) << L();
    QTest::newRow("empty rejected") << QByteArray() << int(PlayListResult::ShortPlayList) << L();
    QTest::newRow("7 bytes valid, no items")
        << readFileAnswer("") << int(PlayListResult::Ok) << L();
    QTest::newRow("own line format") << readFileAnswer("clip.mp4,12.5M,3,\r\n")
                                     << int(PlayListResult::Ok) << L{item("clip.mp4", "12.5M", 3)};
    QTest::newRow("cycles not a number")
        << readFileAnswer("clip.mp4,12.5M,x,\r\n") << int(PlayListResult::Ok)
        << L{item("clip.mp4", "12.5M", 0)};
    QTest::newRow("cycles with trailing letters")
        << readFileAnswer("clip.mp4,12.5M,3x,\r\n") << int(PlayListResult::Ok)
        << L{item("clip.mp4", "12.5M", 0)};
    QTest::newRow("two lines in order") << readFileAnswer("a.mp4,1M,1,\r\nb.mp4,2M,7,\r\n") << 0
                                        << L{item("a.mp4", "1M", 1), item("b.mp4", "2M", 7)};
    QTest::newRow("no trailing comma, line feed only")
        << readFileAnswer("a.mp4,1M,4\nb.mp4,2M,5") << 0
        << L{item("a.mp4", "1M", 4), item("b.mp4", "2M", 5)};
    QTest::newRow("empty size field skips the line")
        << readFileAnswer("a.mp4,,3\nb.mp4,2M,2,\r\n") << int(PlayListResult::Ok)
        << L{item("b.mp4", "2M", 2)};
    QTest::newRow("CR LF without a trailing comma")
        << readFileAnswer("a.mp4,1M,4\r\nb.mp4,2M,5\r\n") << 0
        << L{item("a.mp4", "1M", 4), item("b.mp4", "2M", 5)};
    QTest::newRow("two fields skipped")
        << readFileAnswer("a.mp4,1M\n") << int(PlayListResult::Ok) << L();
    QTest::newRow("extra fields ignored") << readFileAnswer("a.mp4,1M,2,9,zz\n")
                                          << int(PlayListResult::Ok) << L{item("a.mp4", "1M", 2)};
    // A comma in the name shifts every field: the name becomes my and the size clip.mp4. Cycles
    // are read from 1M, which is not a number, so they are 0.
    QTest::newRow("comma in name shifts fields")
        << readFileAnswer("my,clip.mp4,1M,2,\r\n") << int(PlayListResult::Ok)
        << L{item("my", "clip.mp4", 0)};
    QTest::newRow("text after zero byte ignored")
        << readFileAnswer(QByteArray("a.mp4,1M,1,\r\n\0b.mp4,2M,2,\r\n", 28)) << 0
        << L{item("a.mp4", "1M", 1)};
    // The zero byte ends the text at a.mp4,1M, which has two fields, so the line is skipped.
    QTest::newRow("zero byte inside a line cuts it")
        << readFileAnswer(QByteArray("a.mp4,1M\0,1,\r\n", 14)) << int(PlayListResult::Ok) << L();
    QTest::newRow("utf-8 name") << readFileAnswer("vid\xC3\xA9o.mp4,3M,2,\r\n") << 0
                                << L{item(QString::fromUtf8("vid\xC3\xA9o.mp4"), "3M", 2)};
}

void TestPlayListDecoders::playListData()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, result);
    QFETCH(QList<PlayListItem>, added);

    // Items are appended, never cleared.
    const PlayListItem existing = item("kept.mp4", "9M", 9);
    // The existing item must stay first, with new items after it, whether the answer is accepted
    // or rejected.
    QList<PlayListItem> items{existing};
    PlayListManager m;
    QCOMPARE(m.parsePlayListData(answer, items), result);
    QCOMPARE(items, QList<PlayListItem>{existing} + added);
}

void TestPlayListDecoders::videoListData_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<VideoItem>>("added");

    using L = QList<VideoItem>;
    // Short answers give BadAnswer here, not ShortPlayList. Lines split on semicolons with empty
    // parts dropped before counting, so ;;a.mp4;;1M; still yields a.mp4 and 1M. A line needs two
    // parts.
    QTest::newRow("6 bytes rejected")
        << QByteArray("\x35\xA4\x0B\x00\x00\x00", 6) << int(PlayListResult::BadAnswer) << L();
    QTest::newRow("7 bytes valid") << readFileAnswer("") << int(PlayListResult::Ok) << L();
    QTest::newRow("two files") << readFileAnswer("a.mp4;10M\nb.mp4;20M\n") << 0
                               << L{video("a.mp4", "10M"), video("b.mp4", "20M")};
    QTest::newRow("extra fields ignored") << readFileAnswer("a.mp4;10M;2024\n")
                                          << int(PlayListResult::Ok) << L{video("a.mp4", "10M")};
    QTest::newRow("CR LF line ends") << readFileAnswer("a.mp4;10M\r\nb.mp4;20M\r\n") << 0
                                     << L{video("a.mp4", "10M"), video("b.mp4", "20M")};
    QTest::newRow("one field skipped") << readFileAnswer("a.mp4\nb.mp4;2M\n")
                                       << int(PlayListResult::Ok) << L{video("b.mp4", "2M")};
    QTest::newRow("empty fields dropped before counting")
        << readFileAnswer(";;a.mp4;;1M;\n") << int(PlayListResult::Ok) << L{video("a.mp4", "1M")};
    QTest::newRow("text after zero byte ignored")
        << readFileAnswer(QByteArray("a.mp4;1M\n\0b.mp4;2M\n", 20)) << int(PlayListResult::Ok)
        << L{video("a.mp4", "1M")};
}

void TestPlayListDecoders::videoListData()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, result);
    QFETCH(QList<VideoItem>, added);

    VideoItem existing = video("kept.mp4", "1M");
    existing.selected = true;
    // The kept entry is selected and must stay so, while every appended video must come in
    // unselected.
    QList<VideoItem> videos{existing};
    PlayListManager m;
    QCOMPARE(m.parseVideoListData(answer, videos), result);
    QCOMPARE(videos, QList<VideoItem>{existing} + added);
    for (int i = 1; i < videos.size(); ++i)
        QVERIFY(!videos.at(i).selected);
}

void TestPlayListDecoders::deviceState_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<int>("playing");
    QTest::addColumn<int>("listIndex");
    QTest::addColumn<int>("playerState");

    // The previous answer (see deviceState()) left: switch off, playing 7,
    // list 5, state 4.
    QTest::newRow("empty: only the list index is reset") << QByteArray() << false << 7 << -1 << 4;
    QTest::newRow("7 bytes: only the list index is reset")
        << stateAnswer(7, 1, 0, 9, 2, 3) << false << 7 << -1 << 4;
    QTest::newRow("8 bytes: switch and playing index")
        << stateAnswer(8, 1, 0x00, 0xC8, 2, 3) << true << 200 << -1 << 4;
    QTest::newRow("54 bytes: player state kept")
        << stateAnswer(54, 1, 0x00, 0x02, 2, 3) << true << 2 << -1 << 4;
    QTest::newRow("55 bytes: everything")
        << stateAnswer(55, 1, 0x00, 0x02, 2, 3) << true << 2 << 2 << 3;
    // The playing index is a signed 16-bit big-endian value: 01 2C gives 300 and FF FF gives -1. A
    // list byte of FF gives -1, and any non-zero switch byte means on.
    QTest::newRow("playing index -1")
        << stateAnswer(55, 1, 0xFF, 0xFF, 2, 3) << true << -1 << 2 << 3;
    QTest::newRow("playing index 300")
        << stateAnswer(55, 1, 0x01, 0x2C, 2, 3) << true << 300 << 2 << 3;
    QTest::newRow("no playlist in use")
        << stateAnswer(55, 1, 0, 0, 0xFF, 3) << true << 0 << -1 << 3;
    QTest::newRow("switch byte any non-zero")
        << stateAnswer(61, 0x80, 0, 1, 127, 4) << true << 1 << 127 << 4;
    QTest::newRow("switch off") << stateAnswer(55, 0, 0, 1, 0, 3) << false << 1 << 0 << 3;
}

void TestPlayListDecoders::deviceState()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, switchOn);
    QFETCH(int, playing);
    QFETCH(int, listIndex);
    QFETCH(int, playerState);

    PlayListManager m;
    // Primes the kept state with switch off, playing 7, list 5 and player state 4, so each row
    // shows which fields the second answer overwrites.
    m.parseDeviceStateData(stateAnswer(55, 0, 0x00, 0x07, 5, 4));
    m.parseDeviceStateData(answer);

    QCOMPARE(m.isDeviceSwitchOn(), switchOn);
    QCOMPARE(usingPlayList(m).playing, playing);
    signed char index = 0;
    QCOMPARE(m.getPlayListIndex(index), int(PlayListResult::Ok));
    QCOMPARE(int(index), listIndex);
    QCOMPARE(m.getPlayerState(), playerState);
}

void TestPlayListDecoders::initialPlayerState()
{
    // getUsingPlayList overwrites the caller's name, items and playing index with empty, none and
    // 0, rather than appending. A fresh manager starts with list index -1, player state 3 and the
    // switch on.
    PlayListManager m;
    QString name = QStringLiteral("x");
    QList<PlayListItem> items{item("a", "b", 1)};
    int playing = 99;
    m.getUsingPlayList(name, items, playing);
    QCOMPARE(name, QString());
    QVERIFY(items.isEmpty());
    QCOMPARE(playing, 0);
    signed char index = 0;
    m.getPlayListIndex(index);
    QCOMPARE(int(index), -1);
    QCOMPARE(m.getPlayerState(), 3);
    QVERIFY(m.isDeviceSwitchOn());
}

// Answers can stop at any byte: every prefix of a well-formed answer must
// decode without reading past its end (a Debug or sanitizer build traps
// such a read; any build checks the decoded sizes).
void TestPlayListDecoders::truncatedAnswersStayInside()
{
    // Thousands of decoder debug lines would only bury a failure.
    DebugLines quiet(DebugLines::Keep::Silent);
    const QByteArray list = readFileAnswer("a.mp4,1M,1,\r\nb.mp4,2M,2,\r\n");
    const QByteArray videos = readFileAnswer("a.mp4;1M\nb.mp4;2M\n");
    const QByteArray name = nameAnswer("list1.txt");
    const QByteArray state = stateAnswer(61, 1, 0, 3, 1, 4);
    PlayListManager m;
    // Runs up to the state answer's 61 bytes, the longest of the four. left(n) past an answer's
    // end hands back all of it, so the shorter answers are also tried whole.
    for (int n = 0; n <= state.size(); ++n) {
        QList<PlayListItem> items;
        QList<VideoItem> vids;
        QString text;
        const int listResult = m.parsePlayListData(list.left(n), items);
        // Prefixes of six bytes or fewer get each decoder's short-answer code, and longer ones
        // succeed even when cut inside a line. The two-item limit catches any item made from bytes
        // past the end.
        QCOMPARE(listResult, n <= 6 ? 2 : 0);
        QVERIFY(items.size() <= 2);
        QCOMPARE(m.parseVideoListData(videos.left(n), vids), n <= 6 ? 5 : 0);
        QVERIFY(vids.size() <= 2);
        // The playlist answer is fed to the names decoder as well; its two lines can never give
        // more than two names.
        QVERIFY(m.parseMultiListsData(list.left(n)).size() <= 2);
        m.parsePlayListName(name.left(n), text);
        // text starts empty and stays so up to 4 bytes; from 5 bytes on it is the name bytes read
        // so far, so n = 7 gives li.
        QCOMPARE(text, n <= 4 ? QString() : QString::fromLatin1(name.mid(5, n - 5)));
        // Only checked for staying inside the bytes; no result is compared.
        m.parseDeviceStateData(state.left(n));
    }
    // The full answers decode completely.
    QList<PlayListItem> items;
    QCOMPARE(m.parsePlayListData(list, items), int(PlayListResult::Ok));
    QCOMPARE(items.size(), 2);
}

// No widgets or sockets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPlayListDecoders)
#include "tst_playlistdecoders.moc"
