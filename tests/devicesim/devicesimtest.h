#pragma once

#include "devicebytes.h"
#include "simprocess.h"
#include "testfiles.h"
#include "transferpeer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

// What the simulator's suites share: the device's address, ports and data,
// the bytes of requests and answers, and a fresh simulator for every test.
namespace DeviceSimTestData {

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
inline QByteArray frame(quint8 code, const QByteArray &payload)
{
    return DeviceBytes::frame(char(code), payload);
}

inline QByteArray head(quint8 code)
{
    return DeviceBytes::answerHead(code);
}

inline QByteArray fileAnswer(const QByteArray &text)
{
    const quint32 n = quint32(text.size());
    QByteArray out = head(0x0B);
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return out + text;
}

inline QByteArray transferFile(const QByteArray &name, const QByteArray &content)
{
    return TransferPeer::stream(name, content);
}

inline QByteArray pattern(int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char(i * 31 + 7);
    return out;
}

inline qint64 bigEndian(const QByteArray &bytes, int offset, int width)
{
    qint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

using TestFiles::readFile;
using TestFiles::writeFile;

inline QStringList faultArgs(const QString &fault)
{
    return {QStringLiteral("--fault"), fault};
}

// A step is the code followed by the payload.
using Steps = QList<QByteArray>;

inline QByteArray step(quint8 code, const QByteArray &payload)
{
    return QByteArray(1, char(code)) + payload;
}

// What a command step is answered with.
inline QByteArray stepHead(const QByteArray &step)
{
    return head(quint8(step.at(0)));
}

} // namespace DeviceSimTestData

// Each suite derives from it with the test functions of one concern.
class DeviceSimTest : public QObject
{
    Q_OBJECT

protected:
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

private slots:
    void init();
    void cleanup();
};
