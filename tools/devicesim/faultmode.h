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
    SlowAccept,      // keeps its connection queue full for 2 s after it starts listening
};

inline QStringList faultModeNames()
{
    return {QStringLiteral("none"),         QStringLiteral("silent"),
            QStringLiteral("late"),         QStringLiteral("split"),
            QStringLiteral("refuse-files"), QStringLiteral("drop-transfer"),
            QStringLiteral("garbage"),      QStringLiteral("accept-close"),
            QStringLiteral("endless"),      QStringLiteral("answer-playlists"),
            QStringLiteral("restart"),      QStringLiteral("slow-accept")};
}

// What each mode does and whether a client still gets connected, for --help.
inline QString faultModeHelp()
{
    return QStringLiteral(
        "Fault modes (--fault), and whether Orvane connects in normal mode / net mode:\n"
        "  none              behaves as a device should: yes / yes\n"
        "  silent            never answers on the control connection: no / no\n"
        "  late              answers 6 s after each request, after the client gave up:\n"
        "                    no (each read's answer comes too late and is dropped) /\n"
        "                    no (the password times out)\n"
        "  split             answers in pieces 250 ms apart: yes / yes\n"
        "  refuse-files      refuses every uploaded file and stores nothing: yes / yes\n"
        "  drop-transfer     closes the upload connection half-way through a file: yes / yes\n"
        "  garbage           answers with bytes that are no answer: yes / no (the password\n"
        "                    counts as refused)\n"
        "  accept-close      closes every connection the moment it is accepted: no / no\n"
        "  endless           follows each answer with filler that never ends: yes, after\n"
        "                    about 10 s / yes, after about 10 s\n"
        "  answer-playlists  acknowledges playlist files too, which no client awaits: yes / yes\n"
        "  restart           restarts instead of answering the 4th request, once: yes / yes;\n"
        "                    a request while it is down fails\n"
        "  slow-accept       keeps its connection queue full for the first 2 s after it\n"
        "                    starts listening, so a client stays connecting (its next try\n"
        "                    comes about 3 s after its first): yes / yes, within the 5 s\n");
}

inline bool faultModeFromName(const QString &name, FaultMode *mode)
{
    const int index = faultModeNames().indexOf(name);
    if (index < 0)
        return false;
    *mode = static_cast<FaultMode>(index);
    return true;
}
