#pragma once

#include "fakedevice.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The device side of the file-transfer connection, for FakeDevice.
namespace TransferPeer {

struct Transfer
{
    QByteArray name;
    QByteArray content;
};

// Consumes each complete file (command byte, two big-endian lengths, name,
// content) and answers it with `ack`, except files named *.txt, which the
// device never acknowledges.
FakeDevice::Handler acking(char ack);

// Splits everything received on the transfer port into files. *wellFormed is
// false when a command byte is not 0x01, a length field disagrees with what
// follows, or bytes are left over.
QList<Transfer> parse(const QByteArray &stream, bool *wellFormed);

} // namespace TransferPeer
