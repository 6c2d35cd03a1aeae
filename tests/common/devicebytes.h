#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

// Bytes the device sends and the program sends to it, built the one way all
// suites agree on.
namespace DeviceBytes {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The head every recognised answer starts with.
inline QByteArray answerHead(int code)
{
    return QByteArray("\x35\xA4", 2) + char(code);
}

// Answer to a read-file request: head, selector and three reserved bytes.
inline QByteArray readFileAnswer(const QByteArray &text)
{
    return QByteArray("\x35\xA4\x0B\x00\x00\x00\x00", 7) + text;
}

// Answer to a playlist-name request.
inline QByteArray nameAnswer(const QByteArray &text)
{
    return QByteArray("\x35\xA4\x0C\x00\x00", 5) + text;
}

// A search answer as a device sends it.
inline QString ssdpAnswer(const QString &name, const QString &address)
{
    return QStringLiteral("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nSERVER:%1\r\n"
                          "ST: ssdp:orvane_client\r\nLOCATION:%2\r\n\r\n")
        .arg(name, address);
}

// A control frame as the program writes it: length, head, code, payload.
inline QByteArray frame(char code, const QByteArray &payload)
{
    return QByteArray(1, char(payload.size() + 3)) + QByteArray("\x35\xA4", 2) + code + payload;
}

// Frames in failure messages, one hex group per frame.
inline QString hexList(const QList<QByteArray> &frames)
{
    QStringList out;
    for (const QByteArray &f : frames)
        out << QString::fromLatin1(f.toHex(' '));
    return out.join(QStringLiteral(" / "));
}

// A device state answer: head then zeros, fields placed at their offsets in
// the whole answer. Fields past a short record's end are left out, so that
// truncated records can be built the same way.
class StateRecord
{
public:
    explicit StateRecord(int size = 61) : mBytes(size, '\0')
    {
        const QByteArray head = answerHead(0x0A);
        for (int i = 0; i < qMin(3, size); ++i)
            mBytes[i] = head.at(i);
    }

    StateRecord &set(int offset, int value)
    {
        if (offset < mBytes.size())
            mBytes[offset] = char(value);
        return *this;
    }
    // Most significant byte first, as the device stores numbers.
    StateRecord &setBigEndian(int offset, int width, qint64 value)
    {
        for (int i = 0; i < width; ++i)
            set(offset + i, int((value >> (8 * (width - 1 - i))) & 0xFF));
        return *this;
    }
    StateRecord &put(int offset, const QByteArray &bytes)
    {
        for (int i = 0; i < bytes.size(); ++i)
            set(offset + i, quint8(bytes.at(i)));
        return *this;
    }

    QByteArray bytes() const { return mBytes; }
    // The record without its answer head, as a device model builds it.
    QByteArray body() const { return mBytes.mid(3); }

private:
    QByteArray mBytes;
};

} // namespace DeviceBytes
