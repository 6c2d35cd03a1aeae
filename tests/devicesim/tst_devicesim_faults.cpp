// The simulated device's fault switch and its command-line options, against
// the built binary.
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

// Each slot starts the simulator with one fault switched on through faultArgs, or with bad
// options, and checks how the device behaves on the wire and in its printed output.
class TestDeviceSim : public DeviceSimTest
{
    Q_OBJECT

private slots:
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
    void slowAcceptFault();
    void badOptions_data();
    void badOptions();
};

void TestDeviceSim::controlFaults_data()
{
    QTest::addColumn<QString>("fault");
    // All three rows send the same 0x0A request, which normally returns the 61-byte state record;
    // only the way the answer arrives differs.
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
        // The request is read but never answered: 1.5 s pass with no bytes and the connection
        // stays open.
        QVERIFY(!socket.waitForReadyRead(1500));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    } else if (fault == QLatin1String("garbage")) {
        // At least three bytes arrive, but they do not begin with the 0x0A head.
        const QByteArray answer = collect(socket);
        QVERIFY(answer.size() >= 3);
        QVERIFY(!answer.startsWith(head(0x0A)));
    } else {
        // Each piece must land in its own 200 ms collection window.
        QList<QByteArray> pieces;
        QList<qint64> times;
        QElapsedTimer clock;
        clock.start();
        // Pieces are gathered until 1 s passes with nothing new; each arrival time is recorded so
        // the gaps can be checked.
        while (socket.waitForReadyRead(1000)) {
            pieces.append(socket.readAll());
            times.append(clock.elapsed());
        }
        QVERIFY2(pieces.size() >= 2, qPrintable(QString::number(pieces.size())));
        QVERIFY(pieces.first().startsWith(head(0x0A)));
        // Gaps are measured between consecutive arrivals, starting from the second piece.
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) >= 200,
                     qPrintable(QString::number(times.at(i))));
        // Joined, the pieces still make the full 61-byte record, and its bytes at offset 42 match
        // initialRecord's, so splitting changes only the delivery.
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
    // The first 5 s must pass in silence and the head must come within the next 3 s, which places
    // the delay between 5 and 8 s.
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
    // Only the transfer port is used at first, so the simulator is started without a control
    // connection.
    QVERIFY(startSim(faultArgs(fault)));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    // One upload of a 200000-byte clip.mp4 is sent in a single write.
    transfer.write(transferFile("clip.mp4", pattern(200000)));

    if (fault == QLatin1String("refuse-files")) {
        QVERIFY(transfer.waitForReadyRead(5000));
        // A refusal is the single byte 00; answerPlaylistsFault shows 01 for a file that was
        // taken.
        QCOMPARE(transfer.readAll().toHex(), QByteArray("00"));
    } else {
        // The device closes without sending anything, and its output records that the transfer
        // stopped half-way.
        QTRY_COMPARE(transfer.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(transfer.readAll(), QByteArray());
        QTRY_VERIFY(mSim->output().contains(QStringLiteral("half-way")));
    }
    // Either way nothing is left behind: no clip.mp4, still five files in the data folder counting
    // hidden ones, and an unchanged video list.
    QVERIFY(!QFile::exists(dataPath(QStringLiteral("clip.mp4"))));
    QCOMPARE(QDir(mDataDir).entryList(QDir::Files | QDir::Hidden).size(), 5);
    QTcpSocket control;
    QVERIFY(connectControl(control));
    QCOMPARE(exchange(control, 0x0B, hex("0300")), fileAnswer("a.mp4;100\nb.mp4;200\nc.mp4;300\n"));
}

void TestDeviceSim::acceptCloseFault_data()
{
    QTest::addColumn<quint16>("port");
    // The fault covers both listening ports; each row connects and expects a close with no bytes.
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
    // 4 MiB are read to show that the filler does not stop; each read waits at most 3 s.
    const int enough = 4 * 1024 * 1024;
    QByteArray got;
    while (got.size() < enough && socket.waitForReadyRead(3000))
        got += socket.readAll();
    QVERIFY2(got.size() >= enough, qPrintable(QString::number(got.size())));
    QVERIFY(got.startsWith(head(0x0A)));
    // The 61-byte state record comes first, so the filler starts at offset 61; 4096 zero bytes of
    // it are checked.
    QCOMPARE(got.mid(61, 4096), QByteArray(4096, '\0'));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

void TestDeviceSim::answerPlaylistsFault()
{
    QVERIFY(startSim(faultArgs(QStringLiteral("answer-playlists"))));
    QTcpSocket transfer;
    QVERIFY(connectTransfer(transfer));
    // The playlist upload gets the acceptance byte 01, and the file is then stored.
    QCOMPARE(sendFile(transfer, "three.txt", "a.mp4,100,1,\r\n"), QByteArray("01"));
    QTRY_VERIFY(QFile::exists(dataPath(QStringLiteral("three.txt"))));
}

// Three requests are answered; the fourth takes the device down for the
// restart time; after it, every request is answered again.
void TestDeviceSim::restartFault()
{
    QTcpSocket control;
    QVERIFY(startConnected(control, faultArgs(QStringLiteral("restart"))));
    // Three state records succeed; the fourth request closes the connection without an answer.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(stateRecord(control).size(), 61);
    control.write(frame(0x0A, hex("0000")));
    QTRY_COMPARE(control.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(control.readAll(), QByteArray());

    QTcpSocket again;
    reconnectAfterRestart(again);
    // reconnectAfterRestart reports failure through QTest, so the test stops here instead of using
    // a socket that never connected.
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < 5; ++i)
        QCOMPARE(stateRecord(again).size(), 61);
    QVERIFY(mSim->output().contains(QStringLiteral("fault restart")));
}

// The connection queue is full for the first 2 s: a client's first try and
// its retry a second later go unanswered, the one after comes through, and
// the device then answers as usual.
void TestDeviceSim::slowAcceptFault()
{
    QVERIFY(startSim(faultArgs(QStringLiteral("slow-accept"))));
    QElapsedTimer since;
    since.start();
    QTcpSocket control;
    control.connectToHost(DeviceAddress, ControlPort);
    // After 1.5 s the attempt is still pending, not refused.
    QTest::qWait(1500);
    QCOMPARE(control.state(), QAbstractSocket::ConnectingState);
    // The connection must complete within 5 more seconds but not before 2 s from the start.
    QTRY_COMPARE_WITH_TIMEOUT(control.state(), QAbstractSocket::ConnectedState, 5000);
    QVERIFY2(since.elapsed() >= 2000, qPrintable(QString::number(since.elapsed())));
    QCOMPARE(stateRecord(control).size(), 61);
    // The queue's own filler is no client of the device.
    QVERIFY(!mSim->output().contains(QStringLiteral("replaced by a new client")));
    QVERIFY(mSim->output().contains(QStringLiteral("fault slow-accept: accepting connections")));
}

void TestDeviceSim::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    // The password must be exactly eight characters: seven and nine both fail.
    QTest::newRow("short password") << QStringList{"--password", "1234567"} << "--password";
    QTest::newRow("long password") << QStringList{"--password", "123456789"} << "--password";
    QTest::newRow("unknown mode") << QStringList{"--mode", "hybrid"} << "--mode";
    QTest::newRow("unknown fault") << QStringList{"--fault", "wobble"} << "--fault";
    QTest::newRow("negative restart")
        << QStringList{"--restart-seconds", "-1"} << "--restart-seconds";
    QTest::newRow("not an address") << QStringList{"--address", "nowhere"} << "--address";
    // A missing data directory is reported by its own message rather than by the option name.
    QTest::newRow("missing data directory")
        << QStringList{"--data-dir", "/nonexistent/dir"} << "does not exist";
}

void TestDeviceSim::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString errorText;
    // Exit code 2 marks bad options, and message must appear in the standard error text.
    QCOMPARE(mSim->runToExit(args, &errorText), 2);
    QVERIFY2(errorText.contains(message), qPrintable(errorText));
}

ORVANE_NETWORK_TEST_MAIN(TestDeviceSim)
#include "tst_devicesim_faults.moc"
