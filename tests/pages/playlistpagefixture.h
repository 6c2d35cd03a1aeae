#pragma once

#include "fakedevice.h"
#include "playlistdevice.h"
#include "rowtarget.h"
#include "shortlinktimings.h"
#include "transferpeer.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>

class MainWindow;
struct PlayListItem;
class Page_PlayList;
class QListView;

// The real main window connected, through its connection page, to a
// PlaylistDevice at 192.168.2.1 (model 63K, panel 512x512), with a
// transfer-port peer beside it.
class PlaylistPageFixture
{
public:
    explicit PlaylistPageFixture(char transferAck = '\x01', int ackDelayMs = 0);
    ~PlaylistPageFixture();
    PlaylistPageFixture(const PlaylistPageFixture &) = delete;
    PlaylistPageFixture &operator=(const PlaylistPageFixture &) = delete;

    // Listens, shows the window and connects; true when the connection
    // succeeded and the window shows the playlist page.
    bool start();

    // Frames the device received since the last mark().
    void mark();
    QList<QByteArray> newFrames() const;
    // Waits (processing events) until `count` frames arrived after the mark.
    bool waitForNewFrames(int count, int timeoutMs = 8000) const;

    // The names of the rows, in order.
    static QStringList namesOf(const QList<PlayListItem> &items);
    // What a refresh of the playlist in use reads: name, items, device state.
    static QList<QByteArray> refreshFrames();
    // Everything the transfer port received, as files; empty when the
    // stream is malformed.
    QList<TransferPeer::Transfer> transferred() const;

    void click(const char *buttonName);
    int subPage() const;
    // From sub-page 0 to the video list, through the named playlists.
    void openVideoList();
    // From sub-page 0 to the edit sub-page of the named playlist in row `row`.
    void openPlaylist(int row);
    // From sub-page 0 to the edit sub-page of a new playlist with the video
    // rows `ticked` picked through the video list.
    void newPlaylistWith(const QList<int> &ticked);

    using Target = RowTarget; // the name other suites know the targets by
    // Where a user clicks a row's target, in the view's viewport.
    static QPoint targetOf(QListView *view, int row, RowTarget target);
    // Moves the mouse onto the target, then clicks it there.
    static void clickTarget(QListView *view, int row, RowTarget target);

    // First, so that the window and its link are made, and gone, within it.
    ShortLinkTimings timings;
    PlaylistDevice device;
    FakeDevice control;
    FakeDevice transfer;
    std::unique_ptr<MainWindow> window;
    Page_PlayList *page = nullptr;
    int connectionResult = -1;
    // The play list rows at the moment the window switched to the page.
    QStringList rowsWhenShown;

private:
    int mMark = 0;
};
