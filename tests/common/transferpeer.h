#pragma once

#include "fakedevice.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The device side of the file-transfer connection, for FakeDevice.
namespace TransferPeer {

struct Transfer
{
    QByteArray name;
    QByteArray content;
};

// Consumes each complete file and answers it with the pieces `answer`
// gives for it.
FakeDevice::Handler receiving(std::function<QList<Chunk>(const Transfer &file)> answer);

// Consumes each complete file and answers it with what `answer` gives for
// its name (nothing when empty).
FakeDevice::Handler answering(std::function<QByteArray(const QByteArray &name)> answer);

// Consumes each complete file and answers every one with `ack` (nothing when
// empty), whatever its name.
FakeDevice::Handler answeringAll(const QByteArray &ack);

// Consumes each complete file (command byte, two big-endian lengths, name,
// content) and answers it with `ack`, except files named *.txt, which the
// device never acknowledges.
FakeDevice::Handler acking(char ack);

// One file as the program sends it: command byte, total length, name
// length (both big-endian, 8 bytes), name, content.
QByteArray stream(const QByteArray &name, const QByteArray &content);

// Splits everything received on the transfer port into files. *wellFormed is
// false when a command byte is not 0x01, a length field disagrees with what
// follows, or bytes are left over.
QList<Transfer> parse(const QByteArray &stream, bool *wellFormed);

} // namespace TransferPeer
