// The simulated device's control connection, byte by byte against the built
// binary: queries, deletes, its log and the password handshake.
#include "devicebytes.h"
#include "devicesimtest.h"
#include "netnsguard.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using namespace DeviceSimTestData;

// Every slot calls startConnected or startSim first; the rows of queries_data expect the fixture
// files each time, so deletes in one row do not carry into the next.
class TestDeviceSim : public DeviceSimTest
{
    Q_OBJECT

private slots:
    void queries_data();
    void queries();
    void deletesRemoveFiles();
    void deviceLogListsInstructions();
    void instructionLog_data();
    void instructionLog();

    void handshake_data();
    void handshake();
    void generatedPasswordShownOnce();
    void newClientReplacesOld();
};

void TestDeviceSim::queries_data()
{
    // Rows run their steps first, each answered by its head alone, then compare the whole answer
    // to request byte for byte.
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    // For 0x0B the first payload byte picks what to read and the second an index: 00 the playlist
    // in use, 01 playlist n, 02 the playlist names, 03 the videos, and 04 the log read in
    // deviceLogListsInstructions.
    QTest::newRow("playlist in use")
        << Steps{} << step(0x0B, hex("0000")) << fileAnswer(PlayListOne);
    QTest::newRow("playlist 1") << Steps{} << step(0x0B, hex("0101")) << fileAnswer(PlayListTwo);
    // A missing playlist is still answered, with empty contents.
    QTest::newRow("playlist 5 does not exist")
        << Steps{} << step(0x0B, hex("0105")) << fileAnswer({});
    QTest::newRow("playlists") << Steps{} << step(0x0B, hex("0200"))
                               << fileAnswer("one.txt\ntwo.txt\n");
    QTest::newRow("videos") << Steps{} << step(0x0B, hex("0300"))
                            << fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\n");
    QTest::newRow("chosen playlist is in use")
        << Steps{step(0x35, hex("0001"))} << step(0x0B, hex("0000")) << fileAnswer(PlayListTwo);
    // 0x04 with selector 0 deletes from the playlist in use; index 0 removes the first entry and
    // leaves only b.mp4's line.
    QTest::newRow("delete playlist item")
        << Steps{step(0x04, hex("0000"))} << step(0x0B, hex("0000"))
        << fileAnswer("b.mp4,200,1,\r\n");
    // Selector 1 deletes from the video list; index 1 is b.mp4, the second entry.
    QTest::newRow("delete video") << Steps{step(0x04, hex("0101"))} << step(0x0B, hex("0300"))
                                  << fileAnswer("a.mp4;100\nc.mp4;300\n");
    // Index 9 is past the three videos, so nothing changes.
    QTest::newRow("delete missing video ignored")
        << Steps{step(0x04, hex("0109"))} << step(0x0B, hex("0300"))
        << fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\n");
    QTest::newRow("delete playlist")
        << Steps{step(0x34, hex("0000"))} << step(0x0B, hex("0200")) << fileAnswer("two.txt\n");
    QTest::newRow("clear playlist in use")
        << Steps{step(0x05, hex("0000"))} << step(0x0B, hex("0000")) << fileAnswer({});
    QTest::newRow("clear playlist keeps the others")
        << Steps{step(0x05, hex("0000"))} << step(0x0B, hex("0101")) << fileAnswer(PlayListTwo);
    QTest::newRow("clear videos") << Steps{step(0x05, hex("0100"))} << step(0x0B, hex("0300"))
                                  << fileAnswer({});
    // 0x0C answers with its head plus two bytes; with selector 0 they hold the playing index.
    QTest::newRow("playing index")
        << Steps{} << step(0x0C, hex("0000")) << head(0x0C) + hex("0000");
    QTest::newRow("playing index after play")
        << Steps{step(0x08, hex("0001"))} << step(0x0C, hex("0000")) << head(0x0C) + hex("0001");
    // After playing item 1, deleting item 0 moves the playing entry up to index 0.
    QTest::newRow("playing index moves up when an earlier item goes")
        << Steps{step(0x08, hex("0001")), step(0x04, hex("0000"))} << step(0x0C, hex("0000"))
        << head(0x0C) + hex("0000");
    // Selector 3 adds the name of the playlist in use after the two bytes; when none is in use,
    // the name is left out.
    QTest::newRow("name in use") << Steps{} << step(0x0C, hex("0300"))
                                 << head(0x0C) + hex("0000") + "one.txt";
    QTest::newRow("name after choosing")
        << Steps{step(0x35, hex("0001"))} << step(0x0C, hex("0300"))
        << head(0x0C) + hex("0000") + "two.txt";
    QTest::newRow("no name when none in use")
        << Steps{step(0x34, hex("0000"))} << step(0x0C, hex("0300")) << head(0x0C) + hex("0000");
}

void TestDeviceSim::queries()
{
    QFETCH(Steps, steps);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    for (const QByteArray &s : steps)
        QCOMPARE(exchange(socket, s).toHex(), stepHead(s).toHex());
    QCOMPARE(exchange(socket, request), answer);
}

// Deleting on the device frees its SD card.
void TestDeviceSim::deletesRemoveFiles()
{
    QTcpSocket socket;
    QVERIFY(startConnected(socket));

    // Deleting video b.mp4 removes its file and adds its 200 bytes back to free space.
    exchange(socket, 0x04, hex("0101"));
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("b.mp4"))));
    QCOMPARE(bigEndian(stateRecord(socket), 10, 8), Capacity - FixtureUsed + 200);

    // Deleting playlist 1 frees PlayListTwo.size() more bytes.
    exchange(socket, 0x34, hex("0001"));
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("two.txt"))));
    QCOMPARE(bigEndian(stateRecord(socket), 10, 8),
             Capacity - FixtureUsed + 200 + PlayListTwo.size());

    // Clearing the videos leaves only one.txt, so free space is the capacity minus that file
    // alone.
    exchange(socket, 0x05, hex("0100"));
    QCOMPARE(QDir(mDataDir).entryList(QDir::Files), QStringList{QStringLiteral("one.txt")});
    QCOMPARE(bigEndian(stateRecord(socket), 10, 8), Capacity - PlayListOne.size());

    // Deleting entry 1 of the playlist in use rewrites one.txt on disk, leaving one line.
    exchange(socket, 0x04, hex("0001"));
    QCOMPARE(readFile(dataPath(QStringLiteral("one.txt"))), QByteArray("a.mp4,100,2,\r\n"));
}

void TestDeviceSim::deviceLogListsInstructions()
{
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    exchange(socket, 0x03, hex("0003"));
    exchange(socket, 0x11, hex("005a"));
    // Selector 4 reads the device log, which must list both earlier instructions in the order they
    // were sent.
    const QByteArray answer = exchange(socket, 0x0B, hex("0400"));
    QCOMPARE(answer.left(3).toHex(), head(0x0B).toHex());
    // A client keeps the log answer up to its first zero byte.
    QCOMPARE(answer.indexOf('\0'), -1);
    const QByteArray text = answer.mid(3);
    const int light = text.indexOf("AdjustLight level=3\r\n");
    const int angle = text.indexOf("AdjustAngle angle=90\r\n");
    QVERIFY2(light >= 0 && angle > light, text.constData());
}

void TestDeviceSim::instructionLog_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("secret");

    // Each row gives the request, the exact log line it must produce, and any key text that must
    // never appear in the output.
    QTest::newRow("brightness") << step(0x03, hex("000a")) << "AdjustLight level=10" << QString();
    QTest::newRow("clock") << step(0x0D, hex("130808") + "2026-12-17 10:00:0008:00:0020:00:00")
                           << "SetClockOn now=2026-12-17 10:00:00 start=08:00:00 stop=20:00:00"
                           << QString();
    QTest::newRow("video list") << step(0x0B, hex("0300")) << "ReadFile selector=3" << QString();
    // An index byte of 0xff is printed as -1, so it is read as signed.
    QTest::newRow("playlist n") << step(0x0B, hex("01ff")) << "ReadFile selector=1 index=-1"
                                << QString();
    // 012c is printed as 300: two bytes, high byte first.
    QTest::newRow("play item") << step(0x08, hex("012c")) << "PlaySpecificItem index=300"
                               << QString();
    QTest::newRow("delete video") << step(0x04, hex("0102")) << "DeletePlayItem selector=1 index=2"
                                  << QString();
    QTest::newRow("server") << step(0x31, hex("0002")) << "SetServer server=2" << QString();
    QTest::newRow("hotspot key") << step(0x41, hex("08") + "55512345") << "SetHotspotKey length=8"
                                 << "55512345";
    QTest::newRow("station key") << step(0x12, hex("0509") + "cafe!" + "wpa-Key99")
                                 << "SetStaMode ssid=cafe! keyLength=9"
                                 << "wpa-Key99";
    // 0x0e is the 14-byte SSID "x\npassword ok\n" and 0x00 an empty key. Each newline is printed
    // as ?, so the SSID cannot start a fake "password ok" line.
    QTest::newRow("ssid cannot forge a line") << step(0x12, hex("0e00") + "x\npassword ok\n")
                                              << "SetStaMode ssid=x?password ok? keyLength=0"
                                              << "\npassword ok\n";
}

// The simulator shows what it receives in readable form, never a key.
void TestDeviceSim::instructionLog()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, line);
    QFETCH(QString, secret);
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    QVERIFY(!exchange(socket, request).isEmpty());
    // Polled, because the line may be printed after the answer arrives; outputLines matches whole
    // lines only.
    QTRY_VERIFY(mSim->outputLines().contains(line));
    if (!secret.isEmpty())
        QVERIFY(!mSim->output().contains(secret));
}

void TestDeviceSim::handshake_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("logLine");

    // In net mode the client first sends the raw password and gets back "1" or "0"; after "0" the
    // connection is closed.
    QTest::newRow("right password")
        << "net" << Password << QByteArray("1") << true << "password accepted";
    QTest::newRow("wrong password")
        << "net" << QByteArray("k3y-9Qz?") << QByteArray("0") << false << "password refused";
    // Normal mode sends nothing first and serves the client at once.
    QTest::newRow("normal mode has no handshake")
        << "normal" << QByteArray() << QByteArray() << true << QString();
}

void TestDeviceSim::handshake()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, reply);
    QFETCH(bool, served);
    QFETCH(QString, logLine);
    QTcpSocket socket;
    QVERIFY(startConnected(socket, {QStringLiteral("--mode"), mode, QStringLiteral("--password"),
                                    QString::fromLatin1(Password)}));
    if (!sent.isEmpty()) {
        socket.write(sent);
        QVERIFY(socket.waitForReadyRead(3000));
        QCOMPARE(socket.readAll(), reply);
    }
    if (served) {
        QCOMPARE(stateRecord(socket).size(), 61);
    } else {
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }
    if (!logLine.isEmpty())
        QTRY_VERIFY(mSim->outputLines().contains(logLine));
    // In every row, the password given on the command line must never be echoed.
    QVERIFY(!mSim->output().contains(QString::fromLatin1(Password)));
}

void TestDeviceSim::generatedPasswordShownOnce()
{
    QVERIFY(startSim({QStringLiteral("--mode"), QStringLiteral("net")}));
    // Without --password, net mode makes up a password and prints it on a single "password: "
    // line.
    const QStringList shown = mSim->outputLines().filter(QStringLiteral("password: "));
    QCOMPARE(shown.size(), 1);
    const QString password = shown.first().mid(QStringLiteral("password: ").size());
    QCOMPARE(password.size(), 8);

    QTcpSocket socket;
    QVERIFY(connectControl(socket));
    socket.write(password.toUtf8());
    QVERIFY(socket.waitForReadyRead(3000));
    QCOMPARE(socket.readAll(), QByteArray("1"));
    // After the handshake, a command is answered as usual.
    QCOMPARE(exchange(socket, 0x41, hex("08") + "12345678").toHex(), head(0x41).toHex());
    QTRY_VERIFY(mSim->outputLines().contains(QStringLiteral("password accepted")));
    // The generated password appears once in the whole output, on its "password: " line only.
    QCOMPARE(mSim->output().count(password), 1);
}

void TestDeviceSim::newClientReplacesOld()
{
    QTcpSocket first;
    QVERIFY(startConnected(first));
    QCOMPARE(stateRecord(first).size(), 61);
    QTcpSocket second;
    QVERIFY(connectControl(second));
    // Connecting a second control client closes the first, and the second is then served.
    QTRY_COMPARE(first.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(stateRecord(second).size(), 61);
}

ORVANE_NETWORK_TEST_MAIN(TestDeviceSim)
#include "tst_devicesim_queries.moc"
