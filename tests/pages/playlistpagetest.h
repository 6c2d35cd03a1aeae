#pragma once

#include "devicebytes.h"
#include "playlistdevice.h"
#include "playlistpagefixture.h"

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class MultiList;
class PlayList;
class QPushButton;
class QWidget;
class VideoList;

using Fixture = PlaylistPageFixture;
using Frames = QList<QByteArray>;
using DeviceBytes::bytes;

// What the playlist page's suites share: a fresh fixture for every test
// function, the page's views and buttons, and the answers to its questions.
// Each suite derives from it with test functions of one concern.
class PlaylistPageTest : public QObject
{
    Q_OBJECT

protected:
    static const QString kConnectFailed;

    static QByteArray frame(quint8 code, const QByteArray &payload = QByteArray());
    static bool isPlayingStyle(QPushButton *play);
    static bool isPausedStyle(QPushButton *play);
    // Answers a platform message box with the given button, remembering its text.
    static std::function<void(QWidget *)> answerBox(QMessageBox::StandardButton button,
                                                    QString *text);
    // Answers a MyDialog with OK or Cancel, remembering its text.
    static std::function<void(QWidget *)> answerMyDialog(bool ok, QString *text);

    std::unique_ptr<Fixture> f;

    PlayList *playList();
    PlayList *editList();
    MultiList *multiList();
    VideoList *videoList();
    QPushButton *button(const char *name);

    // Starts the fixture with the device state changed by `setup`.
    template <typename F> bool startWith(F setup)
    {
        f->device.change(setup);
        return f->start();
    }

    // From sub-page 0 to the edit sub-page of a new playlist with the video
    // rows `ticked` picked through the video list.
    void newPlaylistWith(const QList<int> &ticked);

private slots:
    void init();
    void cleanup();
};
