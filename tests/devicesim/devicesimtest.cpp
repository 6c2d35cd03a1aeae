/*
 * Shared fixture for the simulator suites. init fills a fresh temporary data directory with three
 * pattern videos and two playlists, then creates a SimProcess without starting it; cleanup deletes
 * both. A test then starts the simulator through startSim or startConnected. It talks on the
 * control port with exchange, which frames a request, writes it and collects the answer, and on
 * the transfer port with sendFile. Sockets can only connect after the simulator has been started.
 */
#include "devicesimtest.h"

#include <QDir>
#include <QtTest>

using namespace DeviceSimTestData;

// Every test gets a fresh device whose data directory holds two playlists
// and three videos of known sizes.
void DeviceSimTest::init()
{
    mTemp = new QTemporaryDir;
    QVERIFY(mTemp->isValid());
    mDataDir = mTemp->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(mDataDir));
    // The video sizes of 100, 200 and 300 bytes make up the 600 counted in FixtureUsed.
    QVERIFY(writeFile(dataPath(QStringLiteral("a.mp4")), pattern(100)));
    QVERIFY(writeFile(dataPath(QStringLiteral("b.mp4")), pattern(200)));
    QVERIFY(writeFile(dataPath(QStringLiteral("c.mp4")), pattern(300)));
    QVERIFY(writeFile(dataPath(QStringLiteral("one.txt")), PlayListOne));
    QVERIFY(writeFile(dataPath(QStringLiteral("two.txt")), PlayListTwo));
    mSim = new SimProcess;
}

void DeviceSimTest::cleanup()
{
    // The simulator is deleted first, and the directory holding its data is removed after it.
    delete mSim;
    mSim = nullptr;
    delete mTemp;
    mTemp = nullptr;
}

bool DeviceSimTest::startSim(const QStringList &extra)
{
    // A two-second restart keeps reconnectAfterRestart well inside its 10-second retry window.
    QStringList args{QStringLiteral("--data-dir"), mDataDir, QStringLiteral("--restart-seconds"),
                     QStringLiteral("2")};
    // "--normal" mode is added only when the caller passes no "--mode" element of its own. The
    // caller's arguments are appended after it.
    if (!extra.contains(QStringLiteral("--mode")))
        args << QStringLiteral("--mode") << QStringLiteral("normal");
    return mSim->start(args + extra);
}

void DeviceSimTest::reconnectAfterRestart(QTcpSocket &again)
{
    QTcpSocket refused;
    refused.connectToHost(DeviceAddress, ControlPort);
    // The first attempt must be refused, which shows the port is really down; it fails if the
    // device has already come back.
    QVERIFY(!refused.waitForConnected(1000));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // abort resets the socket after a failed attempt, so each retry starts a fresh
            // connect.
            again.abort();
            again.connectToHost(DeviceAddress, ControlPort);
            return again.waitForConnected(500);
        }(),
        10000);
}

bool DeviceSimTest::connectTo(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(DeviceAddress, port);
    return socket.waitForConnected(3000);
}

bool DeviceSimTest::connectControl(QTcpSocket &socket)
{
    return connectTo(socket, ControlPort);
}

bool DeviceSimTest::connectTransfer(QTcpSocket &socket)
{
    return connectTo(socket, TransferPort);
}

bool DeviceSimTest::startConnected(QTcpSocket &control, const QStringList &extra)
{
    return startSim(extra) && connectControl(control);
}

QByteArray DeviceSimTest::sendFile(QTcpSocket &transfer, const QByteArray &name,
                                   const QByteArray &content)
{
    transfer.write(transferFile(name, content));
    // Returns the hex of whatever has arrived once data shows up; nothing within 5 s gives an
    // empty array.
    if (!transfer.waitForReadyRead(5000))
        return {};
    return transfer.readAll().toHex();
}

// Waits for the first bytes, then collects until the device falls silent.
QByteArray DeviceSimTest::collect(QTcpSocket &socket, int firstMs)
{
    // Bytes already buffered skip the first wait.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(firstMs))
        return {};
    QByteArray answer = socket.readAll();
    // Each chunk allows another 300 ms, so collecting ends after 300 ms of silence.
    while (socket.waitForReadyRead(300))
        answer += socket.readAll();
    return answer;
}

QByteArray DeviceSimTest::exchange(QTcpSocket &socket, quint8 code, const QByteArray &payload)
{
    socket.write(frame(code, payload));
    // Flushing sends the frame before the read wait starts.
    socket.flush();
    return collect(socket);
}

QByteArray DeviceSimTest::exchange(QTcpSocket &socket, const QByteArray &step)
{
    // The first byte is the code and the rest is the payload, so a step must not be empty.
    return exchange(socket, quint8(step.at(0)), step.mid(1));
}

QByteArray DeviceSimTest::stateRecord(QTcpSocket &socket)
{
    return exchange(socket, 0x0A, hex("0000"));
}

QString DeviceSimTest::dataPath(const QString &name) const
{
    return QDir(mDataDir).filePath(name);
}
