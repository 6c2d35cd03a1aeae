#pragma once

#include "fakedevice.h"
#include "playlistitem.h"
#include "transferpeer.h"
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
// answers on its own thread. A model beside the simulator's state because a
// test sets it at will (any index, unanswered codes, answers in pieces) and
// reads it back, in its own process, which the simulator binary does not allow.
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
        // What becomes of a playlist file (*.txt) on the transfer port.
        enum Uploads
        {
            StoreUploads,  // replaces the playlist of that name, or adds one
            RefuseUploads, // answers 0x00 and keeps nothing
            DropUploads    // closes the connection and keeps nothing
        } playlistUploads = StoreUploads;
        int storeDelayMs = 0;      // > 0: a stored playlist shows up only this much later
        bool rewriteSizes = false; // a stored playlist gets size texts of the device's own
    };

    PlaylistDevice();

    FakeDevice::FrameResponder responder();
    // The transfer port: every file but a playlist is answered with `ack`
    // after ackDelayMs; playlists are handled as playlistUploads says.
    FakeDevice::Handler transferHandler(char ack, int ackDelayMs = 0);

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
    // Keeps a received playlist file as the device does.
    static void store(Shared &shared, const TransferPeer::Transfer &file);
    std::shared_ptr<Shared> mShared;
};
