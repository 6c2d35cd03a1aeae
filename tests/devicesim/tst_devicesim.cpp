#include "devicebytes.h"
#include "netnsguard.h"
#include "simprocess.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QString DeviceAddress = QStringLiteral("192.168.2.1");
constexpr quint16 ControlPort = 8000;
constexpr quint16 TransferPort = 8002;
const QByteArray Password = "k3y-9Qz!";

const QByteArray PlayListOne = "a.mp4,100,2,\r\nb.mp4,200,1,\r\n";
const QByteArray PlayListTwo = "c.mp4,300,5,\r\n";
const qint64 Capacity = 16000000000LL;
const qint64 FixtureUsed = 600 + PlayListOne.size() + PlayListTwo.size();

using DeviceBytes::hex;

// One request as the client frames it.
QByteArray frame(quint8 code, const QByteArray &payload)
{
    return DeviceBytes::frame(char(code), payload);
}

QByteArray head(quint8 code)
{
    return DeviceBytes::answerHead(code);
}

QByteArray fileAnswer(const QByteArray &text)
{
    const quint32 n = quint32(text.size());
    QByteArray out = head(0x0B);
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return out + text;
}

QByteArray transferFile(const QByteArray &name, const QByteArray &content)
{
    QByteArray out(1, '\x01');
    const quint64 total = quint64(16 + name.size() + content.size());
    for (int i = 7; i >= 0; --i)
        out.append(char((total >> (8 * i)) & 0xFF));
    const quint64 n = quint64(name.size());
    for (int i = 7; i >= 0; --i)
        out.append(char((n >> (8 * i)) & 0xFF));
    return out + name + content;
}

QByteArray pattern(int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(i * 31 + 7);
    return out;
}

qint64 bigEndian(const QByteArray &bytes, int offset, int width)
{
    qint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

using TestFiles::readFile;
using TestFiles::writeFile;

QStringList faultArgs(const QString &fault)
{
    return {QStringLiteral("--fault"), fault};
}

// A step is the code followed by the payload.
using Steps = QList<QByteArray>;

QByteArray step(quint8 code, const QByteArray &payload)
{
    return QByteArray(1, char(code)) + payload;
}

// What a command step is answered with.
QByteArray stepHead(const QByteArray &step)
{
    return head(quint8(step.at(0)));
}

} // namespace

class TestDeviceSim : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frameParsing_data();
    void frameParsing();
    void commandAnswers_data();
    void commandAnswers();
    void initialRecord();
    void settingsInRecord_data();
    void settingsInRecord();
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

    void videoUpload();
    void playListUpload_data();
    void playListUpload();
    void filesBackToBack();
    void hostileNames_data();
    void hostileNames();
    void firmwareRestart();

    void ssdpAnswer_data();
    void ssdpAnswer();

    void controlFaults_data();
    void controlFaults();
    void lateAnswer();
    void transferFaults_data();
    void transferFaults();
    void acceptCloseFault_data();
    void acceptCloseFault();
    void endlessFault();
    void answerPlaylistsFault();
    void restartFault();
    void badOptions_data();
    void badOptions();

private:
    bool startSim(const QStringList &extra = {});
    bool connectTo(QTcpSocket &socket, quint16 port);
    bool connectControl(QTcpSocket &socket);
    bool connectTransfer(QTcpSocket &socket);
    // Starts the device and connects `control` to it.
    bool startConnected(QTcpSocket &control, const QStringList &extra = {});
    // Sends one file on the transfer port; the acknowledgement in hex, empty
    // when none came.
    QByteArray sendFile(QTcpSocket &transfer, const QByteArray &name, const QByteArray &content);
    // While the device restarts its control port refuses connections; then
    // `again` connects anew.
    void reconnectAfterRestart(QTcpSocket &again);
    QByteArray exchange(QTcpSocket &socket, quint8 code, const QByteArray &payload);
    QByteArray exchange(QTcpSocket &socket, const QByteArray &step);
    QByteArray collect(QTcpSocket &socket, int firstMs = 3000);
    QByteArray stateRecord(QTcpSocket &socket);
    QString dataPath(const QString &name) const;

    QTemporaryDir *mTemp = nullptr;
    QString mDataDir;
    SimProcess *mSim = nullptr;
};

// Every test gets a fresh device whose data directory holds two playlists
// and three videos of known sizes.
void TestDeviceSim::init()
{
    mTemp = new QTemporaryDir;
    QVERIFY(mTemp->isValid());
    mDataDir = mTemp->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(mDataDir));
    QVERIFY(writeFile(dataPath(QStringLiteral("a.mp4")), pattern(100)));
    QVERIFY(writeFile(dataPath(QStringLiteral("b.mp4")), pattern(200)));
    QVERIFY(writeFile(dataPath(QStringLiteral("c.mp4")), pattern(300)));
    QVERIFY(writeFile(dataPath(QStringLiteral("one.txt")), PlayListOne));
    QVERIFY(writeFile(dataPath(QStringLiteral("two.txt")), PlayListTwo));
    mSim = new SimProcess;
}

void TestDeviceSim::cleanup()
{
    delete mSim;
    mSim = nullptr;
    delete mTemp;
    mTemp = nullptr;
}

bool TestDeviceSim::startSim(const QStringList &extra)
{
    QStringList args{QStringLiteral("--data-dir"), mDataDir, QStringLiteral("--restart-seconds"),
                     QStringLiteral("2")};
    if (!extra.contains(QStringLiteral("--mode")))
        args << QStringLiteral("--mode") << QStringLiteral("normal");
    return mSim->start(args + extra);
}

void TestDeviceSim::reconnectAfterRestart(QTcpSocket &again)
{
    QTcpSocket refused;
    refused.connectToHost(DeviceAddress, ControlPort);
    QVERIFY(!refused.waitForConnected(1000));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            again.abort();
            again.connectToHost(DeviceAddress, ControlPort);
            return again.waitForConnected(500);
        }(),
        10000);
}

bool TestDeviceSim::connectTo(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(DeviceAddress, port);
    return socket.waitForConnected(3000);
}

bool TestDeviceSim::connectControl(QTcpSocket &socket)
{
    return connectTo(socket, ControlPort);
}

bool TestDeviceSim::connectTransfer(QTcpSocket &socket)
{
    return connectTo(socket, TransferPort);
}

bool TestDeviceSim::startConnected(QTcpSocket &control, const QStringList &extra)
{
    return startSim(extra) && connectControl(control);
}

QByteArray TestDeviceSim::sendFile(QTcpSocket &transfer, const QByteArray &name,
                                   const QByteArray &content)
{
    transfer.write(transferFile(name, content));
    if (!transfer.waitForReadyRead(5000))
        return {};
    return transfer.readAll().toHex();
}

// Waits for the first bytes, then collects until the device falls silent.
QByteArray TestDeviceSim::collect(QTcpSocket &socket, int firstMs)
{
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(firstMs))
        return {};
    QByteArray answer = socket.readAll();
    while (socket.waitForReadyRead(300))
        answer += socket.readAll();
    return answer;
}

QByteArray TestDeviceSim::exchange(QTcpSocket &socket, quint8 code, const QByteArray &payload)
{
    socket.write(frame(code, payload));
    socket.flush();
    return collect(socket);
}

QByteArray TestDeviceSim::exchange(QTcpSocket &socket, const QByteArray &step)
{
    return exchange(socket, quint8(step.at(0)), step.mid(1));
}

QByteArray TestDeviceSim::stateRecord(QTcpSocket &socket)
{
    return exchange(socket, 0x0A, hex("0000"));
}

QString TestDeviceSim::dataPath(const QString &name) const
{
    return QDir(mDataDir).filePath(name);
}

void TestDeviceSim::frameParsing_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray light = frame(0x03, hex("0005"));
    QTest::newRow("frame in two writes")
        << QList<QByteArray>{light.left(3), light.mid(3)} << head(0x03);
    QTest::newRow("two frames in one write")
        << QList<QByteArray>{light + frame(0x06, hex("0000"))} << head(0x03) + head(0x06);
    QTest::newRow("junk before a frame")
        << QList<QByteArray>{hex("00ff3512") + light} << head(0x03);
    QTest::newRow("unknown code is not answered")
        << QList<QByteArray>{frame(0x09, hex("0000")) + light} << head(0x03);
}

void TestDeviceSim::frameParsing()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QByteArray, answer);
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    for (const QByteArray &bytes : writes) {
        socket.write(bytes);
        QVERIFY(socket.waitForBytesWritten(1000));
    }
    QCOMPARE(collect(socket).toHex(), answer.toHex());
}

void TestDeviceSim::commandAnswers_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("SwitchOnPlayer") << 0x01 << hex("0000");
    QTest::newRow("SwitchOffPlayer") << 0x02 << hex("0000");
    QTest::newRow("AdjustLight") << 0x03 << hex("000f");
    QTest::newRow("DeletePlayItem") << 0x04 << hex("0000");
    QTest::newRow("ClearList") << 0x05 << hex("0000");
    QTest::newRow("PausePlayer") << 0x06 << hex("0000");
    QTest::newRow("ContinuePlayer") << 0x07 << hex("0000");
    QTest::newRow("PlaySpecificItem") << 0x08 << hex("0001");
    QTest::newRow("SetClockOn") << 0x0D << hex("130808") + "2026-12-17 10:00:0008:00:0020:00:00";
    QTest::newRow("SetClockOff") << 0x0E << hex("0000");
    QTest::newRow("AdjustAngle") << 0x11 << hex("012c");
    QTest::newRow("SetStaMode") << 0x12 << hex("0408") + "home" + "12345678";
    QTest::newRow("SetBreathLight") << 0x15 << hex("0001");
    QTest::newRow("SetAutoStart") << 0x17 << hex("0001");
    QTest::newRow("SetApMode") << 0x18 << hex("0000");
    QTest::newRow("SetServer") << 0x31 << hex("0002");
    QTest::newRow("DeletePlayList") << 0x34 << hex("0001");
    QTest::newRow("SetUsingPlayList") << 0x35 << hex("0001");
    QTest::newRow("SetHotspotKey") << 0x41 << hex("08") + "87654321";
    QTest::newRow("SetHotspot") << 0x43 << hex("0002");
    QTest::newRow("SetMobileData") << 0x44 << hex("0001");
    QTest::newRow("out-of-range value is still answered") << 0x03 << hex("0010");
    QTest::newRow("short payload is still answered") << 0x12 << hex("0909");
}

// Commands carry no answer payload: the head alone tells the client that
// the device took the request.
void TestDeviceSim::commandAnswers()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    QCOMPARE(exchange(socket, quint8(code), payload).toHex(), head(quint8(code)).toHex());
}

void TestDeviceSim::initialRecord()
{
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    const QByteArray record = stateRecord(socket);
    QCOMPARE(record.size(), 61);
    QCOMPARE(record.left(3).toHex(), head(0x0A).toHex());
    QCOMPARE(int(record.at(3)), 1);                                  // output on
    QCOMPARE(int(record.at(5)), 8);                                  // brightness
    QCOMPARE(bigEndian(record, 10, 8), Capacity - FixtureUsed);      // free SD space
    QCOMPARE(record.mid(18, 2).toHex(), QByteArray("0808"));         // S, P
    QCOMPARE(record.mid(20, 16), QByteArray("08:00:0022:00:00"));    // clock texts
    QCOMPARE(record.mid(42, 6).toHex(), QByteArray("020103070104")); // B2.1 C3.7 F1.4
    QCOMPARE(int(record.at(50)), 0);                                 // first playlist in use
    QCOMPARE(int(record.at(54)), 3);                                 // playing
    QCOMPARE(int(record.at(59)), 1);                                 // hotspot on
}

void TestDeviceSim::settingsInRecord_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("output off") << Steps{step(0x02, hex("0000"))} << 3 << hex("00");
    QTest::newRow("output on again")
        << Steps{step(0x02, hex("0000")), step(0x01, hex("0000"))} << 3 << hex("01");
    QTest::newRow("brightness 15") << Steps{step(0x03, hex("000f"))} << 5 << hex("0f");
    QTest::newRow("brightness 16 ignored") << Steps{step(0x03, hex("0010"))} << 5 << hex("08");
    QTest::newRow("play item 1") << Steps{step(0x08, hex("0001"))} << 6 << hex("0001");
    QTest::newRow("play beyond the list ignored")
        << Steps{step(0x08, hex("012c"))} << 6 << hex("0000");
    QTest::newRow("clock on") << Steps{step(0x0D,
                                            hex("130808") + "2026-12-17 10:00:0007:30:0019:45:00")}
                              << 9 << hex("01");
    QTest::newRow("clock times") << Steps{step(0x0D, hex("130808") +
                                                         "2026-12-17 10:00:0007:30:0019:45:00")}
                                 << 18 << hex("0808") + "07:30:0019:45:00";
    QTest::newRow("clock off") << Steps{step(0x0D,
                                             hex("130808") + "2026-12-17 10:00:0007:30:0019:45:00"),
                                        step(0x0E, hex("0000"))}
                               << 9 << hex("00");
    QTest::newRow("angle 300") << Steps{step(0x11, hex("012c"))} << 36 << hex("012c");
    QTest::newRow("angle 359") << Steps{step(0x11, hex("0167"))} << 36 << hex("0167");
    QTest::newRow("angle 360 ignored") << Steps{step(0x11, hex("0168"))} << 36 << hex("0000");
    QTest::newRow("breathing light on") << Steps{step(0x15, hex("0001"))} << 39 << hex("01");
    QTest::newRow("auto start off") << Steps{step(0x17, hex("0000"))} << 41 << hex("00");
    QTest::newRow("playlist in use") << Steps{step(0x35, hex("0001"))} << 50 << hex("01");
    QTest::newRow("unknown playlist ignored") << Steps{step(0x35, hex("0005"))} << 50 << hex("00");
    QTest::newRow("deleting the playlist in use leaves none")
        << Steps{step(0x34, hex("0000"))} << 50 << hex("ff");
    QTest::newRow("the index follows the playlist in use")
        << Steps{step(0x35, hex("0001")), step(0x34, hex("0000"))} << 50 << hex("00");
    QTest::newRow("paused") << Steps{step(0x06, hex("0000"))} << 54 << hex("04");
    QTest::newRow("playing again")
        << Steps{step(0x06, hex("0000")), step(0x07, hex("0000"))} << 54 << hex("03");
    QTest::newRow("hotspot off") << Steps{step(0x43, hex("0000"))} << 59 << hex("00");
    QTest::newRow("hotspot mode 3 ignored") << Steps{step(0x43, hex("0003"))} << 59 << hex("01");
    QTest::newRow("station mode") << Steps{step(0x43, hex("0002")),
                                           step(0x12, hex("0408") + "home12345678")}
                                  << 59 << hex("02");
    QTest::newRow("back to hotspot mode")
        << Steps{step(0x43, hex("0002")), step(0x18, hex("0000"))} << 59 << hex("01");
    QTest::newRow("mobile data on") << Steps{step(0x44, hex("0001"))} << 60 << hex("01");
}

void TestDeviceSim::settingsInRecord()
{
    QFETCH(Steps, steps);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    for (const QByteArray &s : steps)
        QCOMPARE(exchange(socket, s).left(3).toHex(), stepHead(s).toHex());
    const QByteArray record = stateRecord(socket);
    QCOMPARE(record.size(), 61);
    QCOMPARE(record.mid(offset, expected.size()).toHex(), expected.toHex());
}

void TestDeviceSim::queries_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("playlist in use")
        << Steps{} << step(0x0B, hex("0000")) << fileAnswer(PlayListOne);
    QTest::newRow("playlist 1") << Steps{} << step(0x0B, hex("0101")) << fileAnswer(PlayListTwo);
    QTest::newRow("playlist 5 does not exist")
        << Steps{} << step(0x0B, hex("0105")) << fileAnswer({});
    QTest::newRow("playlists") << Steps{} << step(0x0B, hex("0200"))
                               << fileAnswer("one.txt\ntwo.txt\n");
    QTest::newRow("videos") << Steps{} << step(0x0B, hex("0300"))
                            << fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\n");
    QTest::newRow("chosen playlist is in use")
        << Steps{step(0x35, hex("0001"))} << step(0x0B, hex("0000")) << fileAnswer(PlayListTwo);
    QTest::newRow("delete playlist item")
        << Steps{step(0x04, hex("0000"))} << step(0x0B, hex("0000"))
        << fileAnswer("b.mp4,200,1,\r\n");
    QTest::newRow("delete video") << Steps{step(0x04, hex("0101"))} << step(0x0B, hex("0300"))
                                  << fileAnswer("a.mp4;100\nc.mp4;300\n");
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
    QTest::newRow("playing index")
        << Steps{} << step(0x0C, hex("0000")) << head(0x0C) + hex("0000");
    QTest::newRow("playing index after play")
        << Steps{step(0x08, hex("0001"))} << step(0x0C, hex("0000")) << head(0x0C) + hex("0001");
    QTest::newRow("playing index moves up when an earlier item goes")
        << Steps{step(0x08, hex("0001")), step(0x04, hex("0000"))} << step(0x0C, hex("0000"))
        << head(0x0C) + hex("0000");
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

    exchange(socket, 0x04, hex("0101"));
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("b.mp4"))));
    QCOMPARE(bigEndian(stateRecord(socket), 10, 8), Capacity - FixtureUsed + 200);

    exchange(socket, 0x34, hex("0001"));
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("two.txt"))));
    QCOMPARE(bigEndian(stateRecord(socket), 10, 8),
             Capacity - FixtureUsed + 200 + PlayListTwo.size());

    exchange(socket, 0x05, hex("0100"));
    QCOMPARE(QDir(mDataDir).entryList(QDir::Files), QStringList{QStringLiteral("one.txt")});
    QCOMPARE(bigEndian(stateRecord(socket), 10, 8), Capacity - PlayListOne.size());

    exchange(socket, 0x04, hex("0001"));
    QCOMPARE(readFile(dataPath(QStringLiteral("one.txt"))), QByteArray("a.mp4,100,2,\r\n"));
}

void TestDeviceSim::deviceLogListsInstructions()
{
    QTcpSocket socket;
    QVERIFY(startConnected(socket));
    exchange(socket, 0x03, hex("0003"));
    exchange(socket, 0x11, hex("005a"));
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

    QTest::newRow("brightness") << step(0x03, hex("000a")) << "AdjustLight level=10" << QString();
    QTest::newRow("clock") << step(0x0D, hex("130808") + "2026-12-17 10:00:0008:00:0020:00:00")
                           << "SetClockOn now=2026-12-17 10:00:00 start=08:00:00 stop=20:00:00"
                           << QString();
    QTest::newRow("video list") << step(0x0B, hex("0300")) << "ReadFile selector=3" << QString();
    QTest::newRow("playlist n") << step(0x0B, hex("01ff")) << "ReadFile selector=1 index=-1"
                                << QString();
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

    QTest::newRow("right password")
        << "net" << Password << QByteArray("1") << true << "password accepted";
    QTest::newRow("wrong password")
        << "net" << QByteArray("k3y-9Qz?") << QByteArray("0") << false << "password refused";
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
    QVERIFY(!mSim->output().contains(QString::fromLatin1(Password)));
}

void TestDeviceSim::generatedPasswordShownOnce()
{
    QVERIFY(startSim({QStringLiteral("--mode"), QStringLiteral("net")}));
    const QStringList shown = mSim->outputLines().filter(QStringLiteral("password: "));
    QCOMPARE(shown.size(), 1);
    const QString password = shown.first().mid(QStringLiteral("password: ").size());
    QCOMPARE(password.size(), 8);

    QTcpSocket socket;
    QVERIFY(connectControl(socket));
    socket.write(password.toUtf8());
    QVERIFY(socket.waitForReadyRead(3000));
    QCOMPARE(socket.readAll(), QByteArray("1"));
    QCOMPARE(exchange(socket, 0x41, hex("08") + "12345678").toHex(), head(0x41).toHex());
    QTRY_VERIFY(mSim->outputLines().contains(QStringLiteral("password accepted")));
    QCOMPARE(mSim->output().count(password), 1);
}

void TestDeviceSim::newClientReplacesOld()
{
    QTcpSocket first;
    QVERIFY(startConnected(first));
    QCOMPARE(stateRecord(first).size(), 61);
    QTcpSocket second;
    QVERIFY(connectControl(second));
    QTRY_COMPARE(first.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(stateRecord(second).size(), 61);
}

void TestDeviceSim::videoUpload()
{
    QTcpSocket control;
    QVERIFY(startConnected(control));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));

    const QByteArray content = pattern(10000);
    QCOMPARE(sendFile(transfer, "clip.mp4", content), QByteArray("01"));

    QCOMPARE(readFile(dataPath(QStringLiteral("clip.mp4"))), content);
    QCOMPARE(exchange(control, 0x0B, hex("0300")),
             fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\nclip.mp4;10000\n"));
    QCOMPARE(bigEndian(stateRecord(control), 10, 8), Capacity - FixtureUsed - 10000);

    // The same name again replaces the file and its size.
    QCOMPARE(sendFile(transfer, "clip.mp4", pattern(50)), QByteArray("01"));
    QCOMPARE(exchange(control, 0x0B, hex("0300")),
             fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\nclip.mp4;50\n"));
}

void TestDeviceSim::playListUpload_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("lists");
    QTest::addColumn<int>("index");

    QTest::newRow("replaces a playlist")
        << QByteArray("one.txt") << QByteArray("one.txt\ntwo.txt\n") << 0;
    QTest::newRow("creates a playlist")
        << QByteArray("three.txt") << QByteArray("one.txt\ntwo.txt\nthree.txt\n") << 2;
}

// A playlist file is never acknowledged; a video after it on the same
// connection must get the only acknowledgement.
void TestDeviceSim::playListUpload()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, lists);
    QFETCH(int, index);
    QTcpSocket control;
    QVERIFY(startConnected(control));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));

    const QByteArray content = "c.mp4,300,4,\r\na.mp4,100,1,\r\n";
    transfer.write(transferFile(name, content) + transferFile("d.mp4", pattern(10)));
    QTRY_VERIFY(exchange(control, 0x0B, hex("0300")).contains("d.mp4;10\n"));
    QByteArray acks = transfer.readAll();
    while (transfer.waitForReadyRead(300))
        acks += transfer.readAll();
    QCOMPARE(acks.toHex(), QByteArray("01"));

    QCOMPARE(exchange(control, 0x0B, hex("0200")), fileAnswer(lists));
    QCOMPARE(exchange(control, 0x0B, QByteArray(1, '\x01') + char(index)), fileAnswer(content));
    QCOMPARE(readFile(dataPath(QString::fromUtf8(name))), content);
}

void TestDeviceSim::filesBackToBack()
{
    QTcpSocket control;
    QVERIFY(startConnected(control));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    transfer.write(transferFile("x.mp4", pattern(5000)) + transferFile("y.mp4", QByteArray()) +
                   transferFile("z.mp4", pattern(70000)));
    QByteArray acks;
    QTRY_VERIFY((acks += transfer.readAll()).size() >= 3);
    QCOMPARE(acks.toHex(), QByteArray("010101"));
    QCOMPARE(exchange(control, 0x0B, hex("0300")),
             fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\nx.mp4;5000\ny.mp4;0\nz.mp4;70000\n"));
    QCOMPARE(readFile(dataPath(QStringLiteral("z.mp4"))), pattern(70000));
}

void TestDeviceSim::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");

    QTest::newRow("parent directory") << "../evil.mp4"
                                      << "evil.mp4";
    QTest::newRow("absolute path") << "@/abs.mp4"
                                   << "abs.mp4";
    QTest::newRow("sub directories") << "sub/dir/x.mp4"
                                     << "x.mp4";
    QTest::newRow("backslashes") << "..\\..\\win.mp4"
                                 << "win.mp4";
    QTest::newRow("dot dot") << ".." << QString();
    QTest::newRow("ends in a slash") << "../" << QString();
    QTest::newRow("hidden file") << ".profile" << QString();
    QTest::newRow("control character") << "a\nb.mp4" << QString();
}

// A name from the wire must never place a file outside the data directory.
void TestDeviceSim::hostileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    name.replace(QLatin1Char('@'), mTemp->path());
    QVERIFY(startSim());
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    const QStringList before = QDir(mDataDir).entryList(QDir::Files | QDir::Hidden);

    QCOMPARE(sendFile(transfer, name.toUtf8(), pattern(64)),
             QByteArray(stored.isEmpty() ? "00" : "01"));

    QStringList expected = before;
    if (!stored.isEmpty()) {
        expected.append(stored);
        QCOMPARE(readFile(dataPath(stored)), pattern(64));
    }
    expected.sort();
    QCOMPARE(QDir(mDataDir).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QCOMPARE(QDir(mTemp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("data")});
}

void TestDeviceSim::firmwareRestart()
{
    QTcpSocket control;
    QVERIFY(startConnected(control));
    QCOMPARE(stateRecord(control).mid(44, 2).toHex(), QByteArray("0307"));

    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    QCOMPARE(sendFile(transfer, "HV_orb_2.bin", pattern(3000)), QByteArray("01"));
    QTRY_COMPARE(control.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(transfer.state(), QAbstractSocket::UnconnectedState);

    QTcpSocket again;
    reconnectAfterRestart(again);
    if (QTest::currentTestFailed())
        return;
    const QByteArray record = stateRecord(again);
    QCOMPARE(record.mid(44, 2).toHex(), QByteArray("0308"));
    // An update is consumed, not kept among the videos.
    QCOMPARE(exchange(again, 0x0B, hex("0300")), fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\n"));
    QTRY_VERIFY(mSim->outputLines().contains(QStringLiteral("restarted, core version C3.8")));
}

void TestDeviceSim::ssdpAnswer_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray search = "M-SEARCH * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nMAN: "
                              "\"ssdp:discover\"\r\nMX: 5\r\nST: ssdp:orvane_client\r\n";
    QTest::newRow("default name and address")
        << QStringList{} << search
        << QByteArray("HTTP/1.1 200 OK\r\nSERVER:ORV_57M_4G\r\nLOCATION:192.168.2.1\r\n");
    QTest::newRow("chosen name and address")
        << QStringList{QStringLiteral("--name"), QStringLiteral("ORV_120R_2"),
                       QStringLiteral("--address"), QStringLiteral("192.168.43.1")}
        << search
        << QByteArray("HTTP/1.1 200 OK\r\nSERVER:ORV_120R_2\r\nLOCATION:192.168.43.1\r\n");
    QTest::newRow("other search target")
        << QStringList{} << QByteArray(search).replace("orvane_client", "all") << QByteArray();
    QTest::newRow("not a search") << QStringList{}
                                  << QByteArray(search).replace("M-SEARCH", "NOTIFY")
                                  << QByteArray();
    QTest::newRow("normal mode is not searchable")
        << QStringList{QStringLiteral("--mode"), QStringLiteral("normal")} << search
        << QByteArray();
}

void TestDeviceSim::ssdpAnswer()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, answer);
    if (!args.contains(QStringLiteral("--mode")))
        args << QStringLiteral("--mode") << QStringLiteral("net");
    QVERIFY(startSim(args));

    QUdpSocket searcher;
    QVERIFY(searcher.bind(QHostAddress::AnyIPv4, 1901, QUdpSocket::ShareAddress));
    QCOMPARE(searcher.writeDatagram(search, QHostAddress(QStringLiteral("239.255.255.250")), 1900),
             qint64(search.size()));
    if (answer.isEmpty()) {
        QVERIFY(!searcher.waitForReadyRead(1000));
        return;
    }
    QVERIFY(searcher.waitForReadyRead(3000));
    const QNetworkDatagram datagram = searcher.receiveDatagram();
    QCOMPARE(datagram.data(), answer);
    QVERIFY(!searcher.hasPendingDatagrams());
}

void TestDeviceSim::controlFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("silent") << "silent";
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("split") << "split";
}

void TestDeviceSim::controlFaults()
{
    QFETCH(QString, fault);
    QTcpSocket socket;
    QVERIFY(startConnected(socket, faultArgs(fault)));
    socket.write(frame(0x0A, hex("0000")));

    if (fault == QLatin1String("silent")) {
        QVERIFY(!socket.waitForReadyRead(1500));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    } else if (fault == QLatin1String("garbage")) {
        const QByteArray answer = collect(socket);
        QVERIFY(answer.size() >= 3);
        QVERIFY(!answer.startsWith(head(0x0A)));
    } else {
        // Each piece must land in its own 200 ms collection window.
        QList<QByteArray> pieces;
        QList<qint64> times;
        QElapsedTimer clock;
        clock.start();
        while (socket.waitForReadyRead(1000)) {
            pieces.append(socket.readAll());
            times.append(clock.elapsed());
        }
        QVERIFY2(pieces.size() >= 2, qPrintable(QString::number(pieces.size())));
        QVERIFY(pieces.first().startsWith(head(0x0A)));
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) >= 200,
                     qPrintable(QString::number(times.at(i))));
        QCOMPARE(pieces.join().size(), 61);
        QCOMPARE(pieces.join().mid(42, 6).toHex(), QByteArray("020103070104"));
    }
}

// Slow on purpose: the answer must come after the client's 5 s wait.
void TestDeviceSim::lateAnswer()
{
    QTcpSocket socket;
    QVERIFY(startConnected(socket, faultArgs(QStringLiteral("late"))));
    socket.write(frame(0x03, hex("0004")));
    QVERIFY(!socket.waitForReadyRead(5000));
    QVERIFY(socket.waitForReadyRead(3000));
    QCOMPARE(socket.readAll().toHex(), head(0x03).toHex());
}

void TestDeviceSim::transferFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("refuse-files") << "refuse-files";
    QTest::newRow("drop-transfer") << "drop-transfer";
}

void TestDeviceSim::transferFaults()
{
    QFETCH(QString, fault);
    QVERIFY(startSim(faultArgs(fault)));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    transfer.write(transferFile("clip.mp4", pattern(200000)));

    if (fault == QLatin1String("refuse-files")) {
        QVERIFY(transfer.waitForReadyRead(5000));
        QCOMPARE(transfer.readAll().toHex(), QByteArray("00"));
    } else {
        QTRY_COMPARE(transfer.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(transfer.readAll(), QByteArray());
        QTRY_VERIFY(mSim->output().contains(QStringLiteral("half-way")));
    }
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("clip.mp4"))));
    QCOMPARE(QDir(mDataDir).entryList(QDir::Files | QDir::Hidden).size(), 5);
    QTcpSocket control;
    QVERIFY(connectControl(control));
    QCOMPARE(exchange(control, 0x0B, hex("0300")), fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\n"));
}

void TestDeviceSim::acceptCloseFault_data()
{
    QTest::addColumn<quint16>("port");
    QTest::newRow("control") << ControlPort;
    QTest::newRow("transfer") << TransferPort;
}

void TestDeviceSim::acceptCloseFault()
{
    QFETCH(quint16, port);
    QVERIFY(startSim(faultArgs(QStringLiteral("accept-close"))));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, port));
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(socket.readAll(), QByteArray());
}

// The answer comes first, then filler for as long as anyone reads.
void TestDeviceSim::endlessFault()
{
    QTcpSocket socket;
    QVERIFY(startConnected(socket, faultArgs(QStringLiteral("endless"))));
    socket.write(frame(0x0A, hex("0000")));
    const int enough = 4 * 1024 * 1024;
    QByteArray got;
    while (got.size() < enough && socket.waitForReadyRead(3000))
        got += socket.readAll();
    QVERIFY2(got.size() >= enough, qPrintable(QString::number(got.size())));
    QVERIFY(got.startsWith(head(0x0A)));
    QCOMPARE(got.mid(61, 4096), QByteArray(4096, '\0'));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

void TestDeviceSim::answerPlaylistsFault()
{
    QVERIFY(startSim(faultArgs(QStringLiteral("answer-playlists"))));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    QCOMPARE(sendFile(transfer, "three.txt", "a.mp4,100,1,\r\n"), QByteArray("01"));
    QTRY_VERIFY(QFile::exists(dataPath(QStringLiteral("three.txt"))));
}

// Three requests are answered; the fourth takes the device down for the
// restart time; after it, every request is answered again.
void TestDeviceSim::restartFault()
{
    QTcpSocket control;
    QVERIFY(startConnected(control, faultArgs(QStringLiteral("restart"))));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(stateRecord(control).size(), 61);
    control.write(frame(0x0A, hex("0000")));
    QTRY_COMPARE(control.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(control.readAll(), QByteArray());

    QTcpSocket again;
    reconnectAfterRestart(again);
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < 5; ++i)
        QCOMPARE(stateRecord(again).size(), 61);
    QVERIFY(mSim->output().contains(QStringLiteral("fault restart")));
}

void TestDeviceSim::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("short password") << QStringList{"--password", "1234567"} << "--password";
    QTest::newRow("long password") << QStringList{"--password", "123456789"} << "--password";
    QTest::newRow("unknown mode") << QStringList{"--mode", "hybrid"} << "--mode";
    QTest::newRow("unknown fault") << QStringList{"--fault", "wobble"} << "--fault";
    QTest::newRow("negative restart")
        << QStringList{"--restart-seconds", "-1"} << "--restart-seconds";
    QTest::newRow("not an address") << QStringList{"--address", "nowhere"} << "--address";
    QTest::newRow("missing data directory")
        << QStringList{"--data-dir", "/nonexistent/dir"} << "does not exist";
}

void TestDeviceSim::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString errorText;
    QCOMPARE(mSim->runToExit(args, &errorText), 2);
    QVERIFY2(errorText.contains(message), qPrintable(errorText));
}

ORVANE_NETWORK_TEST_MAIN(TestDeviceSim)
#include "tst_devicesim.moc"
