#pragma once

#include <QByteArray>
#include <QString>

class DeviceLog;
class SimState;

// Carries out one control instruction on the simulated device and builds
// its answer: the head 0x35 0xA4 code, followed by the payload of the
// queries. Every instruction is logged in readable form; keys never are.
class InstructionHandler final
{
public:
    InstructionHandler(SimState &state, DeviceLog &log);
    Q_DISABLE_COPY(InstructionHandler)

    // False for a code the device does not know: it then stays silent.
    bool handle(quint8 code, const QByteArray &payload, QByteArray *answer);

private:
    // One instruction the device knows: a payload shorter than minPayload
    // is logged as malformed and ignored, but still answered.
    struct Instruction
    {
        quint8 code;
        const char *name;
        int minPayload;
        void (*run)(InstructionHandler &self, const QByteArray &payload, QByteArray *answer);
    };
    static const Instruction *find(quint8 code);

    QByteArray readFile(const QByteArray &payload);
    QByteArray usingPlayList(const QByteArray &payload);
    void clockOn(const QByteArray &payload);
    void staMode(const QByteArray &payload);
    void hotspotKey(const QByteArray &payload);
    void log(const QString &line);
    void malformed(const char *name, const QByteArray &payload);

    SimState &mState;
    DeviceLog &mLog;
};
