#pragma once

#include "devicebytes.h"
#include "fakedevice.h"
#include "testfiles.h"

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <memory>

// Helpers shared by the device access tests.
namespace DeviceTestSupport {

// Control port behaviour of a device in net mode: the first 8 bytes of each
// connection are its password, answered "1" when they equal `accepted` and
// "0" otherwise. Connections from number `silentFrom` on (0 = first) never
// answer the password. Frames after an accepted password go to `responder`.
FakeDevice::Handler passwordGate(const QByteArray &accepted, FakeDevice *device,
                                 int silentFrom = -1,
                                 FakeDevice::FrameResponder responder = nullptr);

// The connection results a spy on connectToDeviceResult has seen, in order.
QList<int> results(const QSignalSpy &spy);

// A device in net mode at 192.168.0.1 behind passwordGate(), listening; null
// when its port is taken.
std::unique_ptr<FakeDevice> gatedDevice(const QByteArray &accepted, int silentFrom = -1);

using DeviceBytes::ssdpAnswer;

using TestFiles::fileMode;
using TestFiles::readFile;
using TestFiles::writeFile;

} // namespace DeviceTestSupport
