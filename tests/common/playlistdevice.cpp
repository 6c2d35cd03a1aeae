/*
 * Answers control frames and transfer uploads the way the playlist device would, from one State
 * kept in a Shared block behind a mutex. responder() reads each request's code, selector and
 * argument, changes the state and builds the answer. transferHandler() turns uploaded .txt files
 * into playlist contents through store(). Both return closures that hold the Shared block, so a
 * test can read or change the state with state(), setState() and change() from its own thread
 * while exchanges run.
 */
#include "playlistdevice.h"

#include "devicebytes.h"

#include <QTimer>
#include <QtEndian>

namespace {

// Follows the length byte in each request frame and opens each answer.
const QByteArray kHead("\x35\xA4", 2);

// Every 0x0B answer opens with these 7 bytes, the head, the code and four zero bytes, before any
// listing.
QByteArray readFileHead()
{
    return kHead + QByteArray("\x0B\x00\x00\x00\x00", 5);
}

PlayListItem entry(const QString &name, const QString &size, int cycles)
{
    PlayListItem it;
    it.name = name;
    it.size = size;
    it.cycles = cycles;
    return it;
}

} // namespace

// contents lines up with the three default playlist names. Each video's size is the count already
// listed plus 1000, so the sizes run from "1000" for intro.mp4 to "1004" for logo.mp4.
PlaylistDevice::PlaylistDevice() : mShared(std::make_shared<Shared>())
{
    State &s = mShared->state;
    s.contents = {{entry("intro.mp4", "1.2M", 1), entry("clip.mp4", "12.5M", 3),
                   entry("outro.mp4", "800K", 2)},
                  {entry("night.mp4", "4.0M", 1)},
                  {entry("logo.mp4", "300K", 5), entry("clip.mp4", "12.5M", 1)}};
    s.videos = {};
    for (const char *name : {"intro.mp4", "clip.mp4", "outro.mp4", "night.mp4", "logo.mp4"}) {
        VideoItem v;
        v.name = QString::fromLatin1(name);
        v.size = QStringLiteral("%1").arg(1000 + s.videos.size());
        s.videos.append(v);
    }
}

// Returns a copy taken under the lock, so the test gets one consistent snapshot while the device
// thread answers.
PlaylistDevice::State PlaylistDevice::state() const
{
    QMutexLocker lock(&mShared->mutex);
    return mShared->state;
}

void PlaylistDevice::setState(const State &state)
{
    QMutexLocker lock(&mShared->mutex);
    mShared->state = state;
}

// Layout: length byte, head, code, payload, where the length counts head, code and payload.
// frame(0x0A) gives 05, head, 0A, 00 00: six bytes, the least that responder() answers.
QByteArray PlaylistDevice::frame(quint8 code, const QByteArray &payload)
{
    const QByteArray p = payload.isEmpty() ? QByteArray(2, '\0') : payload;
    return QByteArray(1, char(p.size() + 3)) + kHead + char(code) + p;
}

// Each item becomes "name,size,cycles,\r\n", as in "intro.mp4,1.2M,1,\r\n". store() parses this
// same form back.
QByteArray PlaylistDevice::playlistText(const QList<PlayListItem> &items)
{
    QByteArray text;
    for (const PlayListItem &it : items)
        text += it.name.toUtf8() + ',' + it.size.toUtf8() + ',' + QByteArray::number(it.cycles) +
                ",\r\n";
    return text;
}

// The closure owns a share of the state, so it and any delayed store keep working after this
// PlaylistDevice is destroyed.
FakeDevice::Handler PlaylistDevice::transferHandler(char ack, int ackDelayMs)
{
    std::shared_ptr<Shared> shared = mShared;
    return TransferPeer::receiving([shared, ack, ackDelayMs](const TransferPeer::Transfer &file) {
        if (!file.name.endsWith(".txt"))
            return QList<Chunk>{{ackDelayMs, QByteArray(1, ack), false}};
        // The state is copied inside its own scope so that the lock is released before store(),
        // which locks the same non-recursive mutex itself.
        const State s = [&shared] {
            QMutexLocker lock(&shared->mutex);
            return shared->state;
        }();
        switch (s.playlistUploads) {
        case State::RefuseUploads:
            return QList<Chunk>{{0, QByteArray(1, '\x00'), false}};
        case State::DropUploads:
            // An empty chunk with the flag set, the way DropUploads ends the connection.
            return QList<Chunk>{{0, QByteArray(), true}};
        case State::StoreUploads:
            break;
        }
        // The handler runs on the device thread, whose event loop runs the timer.
        if (s.storeDelayMs > 0)
            QTimer::singleShot(s.storeDelayMs, [shared, file] { store(*shared, file); });
        else
            store(*shared, file);
        // A stored upload gets no answer chunks.
        return QList<Chunk>();
    });
}

// Splitting "intro.mp4,1.2M,1,\r" on ',' gives four fields, with cycles "1". The empty piece after
// the last newline has one field and is skipped. Parsing happens before the lock is taken.
void PlaylistDevice::store(Shared &shared, const TransferPeer::Transfer &file)
{
    QList<PlayListItem> items;
    for (const QByteArray &line : file.content.split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() >= 3)
            items.append(entry(QString::fromUtf8(fields.at(0)), QString::fromUtf8(fields.at(1)),
                               fields.at(2).toInt()));
    }
    const QString name = QString::fromUtf8(file.name);
    QMutexLocker lock(&shared.mutex);
    State &s = shared.state;
    if (s.rewriteSizes) {
        for (PlayListItem &item : items)
            item.size += QStringLiteral(" bytes");
    }
    // A known name keeps its position and a new one goes last. contents is then padded with empty
    // lists so that this index exists.
    int at = s.playlists.indexOf(name);
    if (at < 0) {
        s.playlists.append(name);
        at = s.playlists.size() - 1;
    }
    while (s.contents.size() <= at)
        s.contents.append(QList<PlayListItem>());
    s.contents[at] = items;
}

FakeDevice::FrameResponder PlaylistDevice::responder()
{
    std::shared_ptr<Shared> shared = mShared;
    return [shared](const QByteArray &frame) {
        QList<Chunk> out;
        // A shorter frame lacks the code, selector or argument and gets no answer.
        if (frame.size() < 6)
            return out;
        const quint8 code = quint8(frame.at(3));
        const quint8 selector = quint8(frame.at(4));
        const qint8 argument = qint8(frame.at(5));
        QMutexLocker lock(&shared->mutex);
        State &s = shared->state;
        // A silenced code changes nothing and answers nothing, so the client runs into its
        // time-out.
        if (s.silentCodes.contains(code))
            return out;
        QByteArray answer = kHead + char(code);
        switch (code) {
        case 0x01: // output on
            s.switchOn = true;
            break;
        case 0x02:
            s.switchOn = false;
            break;
        case 0x04: // delete an item of the playlist in use, or a video file
            // Here the argument reads as 0..255. Selector 1 removes a video file and selector 0
            // removes an item of the playlist in use, each only when that index exists.
            if (selector == 1 && quint8(argument) < s.videos.size())
                s.videos.removeAt(quint8(argument));
            else if (selector == 0 && s.usingIndex >= 0 && s.usingIndex < s.contents.size() &&
                     quint8(argument) < s.contents[s.usingIndex].size())
                s.contents[s.usingIndex].removeAt(quint8(argument));
            break;
        case 0x05:
            if (selector == 1)
                s.videos.clear();
            else if (s.usingIndex >= 0 && s.usingIndex < s.contents.size())
                s.contents[s.usingIndex].clear();
            break;
        case 0x06:
            s.playerState = 4;
            break;
        case 0x07:
            s.playerState = 3;
            break;
        case 0x08:
            // Selector and argument form a big-endian index: selector 1 with argument 2 gives 258.
            s.playingIndex = quint8(selector) * 256 + quint8(argument);
            break;
        case 0x0A: {
            answer += DeviceBytes::StateRecord()
                          .set(3, s.switchOn ? 1 : 0)
                          .setBigEndian(6, 2, s.playingIndex)
                          .set(50, s.usingIndex)
                          .set(54, s.playerState)
                          .body();
            break;
        }
        case 0x0B:
            // Replaces the head built above. Selector 1 reads the argument as signed, so 0x80 and
            // higher name no playlist and the listing stays empty.
            answer = readFileHead();
            if (selector == 0 || selector == 1) {
                const int index = selector == 0 ? s.usingIndex : argument;
                if (index >= 0 && index < s.contents.size())
                    answer += playlistText(s.contents.at(index));
            } else if (selector == 2) {
                answer += s.playlists.join(QLatin1Char('\n')).toUtf8();
            } else if (selector == 3) {
                for (const VideoItem &v : s.videos)
                    answer += v.name.toUtf8() + ';' + v.size.toUtf8() + '\n';
            }
            break;
        case 0x0C:
            // Selector 3 gets two zero bytes and then the name of the playlist in use, or no name
            // when usingIndex is out of range. Any other selector gets playingIndex as two
            // big-endian bytes.
            if (selector == 3) {
                answer += QByteArray(2, '\0');
                if (s.usingIndex >= 0 && s.usingIndex < s.playlists.size())
                    answer += s.playlists.at(s.usingIndex).toUtf8();
            } else {
                QByteArray index(2, '\0');
                qToBigEndian<qint16>(qint16(s.playingIndex), index.data());
                answer += index;
            }
            break;
        case 0x34: // delete a playlist
            // The argument is signed, so 0x80 and higher delete nothing. The playlist's content is
            // removed with it, which keeps the two lists aligned.
            if (argument >= 0 && argument < s.playlists.size()) {
                s.playlists.removeAt(argument);
                if (argument < s.contents.size())
                    s.contents.removeAt(argument);
            }
            break;
        case 0x35:
            // Stored as signed char, so 0xFF becomes -1, which the state treats as no playlist in
            // use.
            s.usingIndex = argument;
            break;
        default:
            break;
        }
        if (code == 0x0B && s.readFileSpreadMs > 0) {
            // Later pieces carry no head and are appended by the client.
            constexpr int kPieces = 8;
            // Rounded up so that at most eight pieces cover the answer. For 43 bytes the step is
            // 6, giving seven pieces of 6 and a last one of 1. The first piece waits answerDelayMs
            // and each later one waits readFileSpreadMs / 8.
            const int step = (answer.size() + kPieces - 1) / kPieces;
            for (int i = 0; i < answer.size(); i += step)
                out.append({i == 0 ? s.answerDelayMs : s.readFileSpreadMs / kPieces,
                            answer.mid(i, step), false});
            return out;
        }
        out.append({s.answerDelayMs, answer, false});
        return out;
    };
}
