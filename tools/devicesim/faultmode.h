#pragma once

#include <QString>
#include <QStringList>

// Misbehaviours the simulated device can be started with, so that tests can
// drive the client through every failure path of the wire protocol.
enum class FaultMode
{
    None,
    Silent,          // never answers on the control connection
    Late,            // answers 6 s after the request, after the client gave up
    Split,           // answers in pieces 250 ms apart
    RefuseFiles,     // acknowledges transfers with 0x00 and stores nothing
    DropTransfer,    // closes the transfer connection half-way through a file
    Garbage,         // answers with bytes that are no answer
    AcceptClose,     // closes every connection the moment it is accepted
    Endless,         // follows its first answer with filler that never ends
    AnswerPlaylists, // acknowledges playlist files too, which no client awaits
    Restart,         // restarts instead of answering the 4th request (once)
};

inline QStringList faultModeNames()
{
    return {QStringLiteral("none"),         QStringLiteral("silent"),
            QStringLiteral("late"),         QStringLiteral("split"),
            QStringLiteral("refuse-files"), QStringLiteral("drop-transfer"),
            QStringLiteral("garbage"),      QStringLiteral("accept-close"),
            QStringLiteral("endless"),      QStringLiteral("answer-playlists"),
            QStringLiteral("restart")};
}

inline bool faultModeFromName(const QString &name, FaultMode *mode)
{
    const int index = faultModeNames().indexOf(name);
    if (index < 0)
        return false;
    *mode = static_cast<FaultMode>(index);
    return true;
}
