#pragma once

#include "fakedevice.h"
#include "playlistitem.h"
#include "videoitem.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <memory>

// What a device holds for the playlist page, answered over the control port
// of a FakeDevice as the device would: its playlists, the one in use, its
// video files and the player. Commands change the state the way the device
// does, so that a re-read shows their effect. Thread-safe: the FakeDevice
// answers on its own thread.
class PlaylistDevice
{
public:
    struct State
    {
        QStringList playlists{"list1.txt", "list2.txt", "list3.txt"};
        QList<QList<PlayListItem>> contents; // per playlist, in device order
        QList<VideoItem> videos;
        signed char usingIndex = 0; // -1: the device reports none
        int playingIndex = 0;
        int playerState = 3; // 3 playing, 4 paused
        bool switchOn = true;
        QSet<int> silentCodes;    // instructions left unanswered (time-out)
        int readFileSpreadMs = 0; // > 0: list answers arrive in pieces over this long
        int answerDelayMs = 0;    // every answer starts this long after its request
    };

    PlaylistDevice();

    FakeDevice::FrameResponder responder();

    State state() const;
    void setState(const State &state);
    template <typename F> void change(F f)
    {
        QMutexLocker lock(&mShared->mutex);
        f(mShared->state);
    }

    // The request frame as the client writes it (an empty payload is 00 00).
    static QByteArray frame(quint8 code, const QByteArray &payload = QByteArray());
    // A playlist as the device writes it after the head (also the client's file).
    static QByteArray playlistText(const QList<PlayListItem> &items);

private:
    struct Shared
    {
        mutable QMutex mutex;
        State state;
    };
    std::shared_ptr<Shared> mShared;
};
