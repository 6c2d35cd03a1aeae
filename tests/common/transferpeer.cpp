/*
 * Plays the device end of the file-transfer port for FakeDevice. The handlers cut framed files out
 * of a session's pending bytes and answer each one. stream builds the same frame that the handlers
 * read, and parse checks and splits a whole capture. The layers stack: acking and answeringAll are
 * built on answering, which is built on receiving.
 */
#include "transferpeer.h"

#include <QtEndian>

namespace TransferPeer {

namespace {
// This is the command byte plus two 8-byte length fields. The total length counts both length
// fields, the name and the content, but not the command byte, so one whole file takes 1 + total
// bytes.
constexpr int kHeaderSize = 1 + 8 + 8;

quint64 be64(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint64>(reinterpret_cast<const uchar *>(bytes.constData() + at));
}
} // namespace

FakeDevice::Handler receiving(std::function<QList<Chunk>(const Transfer &file)> answer)
{
    // Loops so that several files arriving in one read are each answered; a file not yet complete
    // stays in pending for the next call. The command byte is not checked here. For example, name
    // "a.bin" with 3 content bytes gives total 16 + 5 + 3 = 24, so 25 bytes are removed.
    return [answer](FakeDevice::Session &s) {
        QList<Chunk> out;
        while (s.pending.size() >= kHeaderSize) {
            const quint64 total = be64(s.pending, 1);
            const quint64 nameLen = be64(s.pending, 9);
            if (quint64(s.pending.size()) < 1 + total)
                break;
            Transfer file;
            file.name = s.pending.mid(kHeaderSize, int(nameLen));
            file.content = s.pending.mid(kHeaderSize + int(nameLen), int(total - 16 - nameLen));
            s.pending.remove(0, int(1 + total));
            out += answer(file);
        }
        return out;
    };
}

FakeDevice::Handler answering(std::function<QByteArray(const QByteArray &name)> answer)
{
    return receiving([answer](const Transfer &file) {
        const QByteArray reply = answer(file.name);
        return reply.isEmpty() ? QList<Chunk>() : QList<Chunk>{{0, reply, false}};
    });
}

FakeDevice::Handler answeringAll(const QByteArray &ack)
{
    return answering([ack](const QByteArray &) { return ack; });
}

FakeDevice::Handler acking(char ack)
{
    return answering([ack](const QByteArray &name) {
        return name.endsWith(".txt") ? QByteArray() : QByteArray(1, ack);
    });
}

QByteArray stream(const QByteArray &name, const QByteArray &content)
{
    QByteArray out(kHeaderSize, '\0');
    out[0] = '\x01';
    qToBigEndian<quint64>(quint64(16 + name.size() + content.size()),
                          reinterpret_cast<uchar *>(out.data() + 1));
    qToBigEndian<quint64>(quint64(name.size()), reinterpret_cast<uchar *>(out.data() + 9));
    return out + name + content;
}

QList<Transfer> parse(const QByteArray &stream, bool *wellFormed)
{
    QList<Transfer> files;
    *wellFormed = true;
    int at = 0;
    while (at < stream.size()) {
        if (stream.size() - at < kHeaderSize || stream.at(at) != '\x01') {
            *wellFormed = false;
            break;
        }
        const quint64 total = be64(stream, at + 1);
        const quint64 nameLen = be64(stream, at + 9);
        // Rejects a total below the two length fields plus the name, which would leave a negative
        // content length, and also rejects a file cut off by the end of the stream.
        if (total < 16 + nameLen || quint64(stream.size() - at) < 1 + total) {
            *wellFormed = false;
            break;
        }
        Transfer t;
        t.name = stream.mid(at + kHeaderSize, int(nameLen));
        t.content = stream.mid(at + kHeaderSize + int(nameLen), int(total - 16 - nameLen));
        files.append(t);
        at += int(1 + total);
    }
    return files;
}

} // namespace TransferPeer
