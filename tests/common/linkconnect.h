#pragma once

#include "fakedevice.h"
#include "socketmanager.h"

#include <QSignalSpy>
#include <QString>

#include <memory>

// Opening the control connection the way every link-level suite does. Only
// suites that link the link library include this.
namespace LinkTest {

// Opens the control connection and waits until the link reports it up.
inline bool connectControl(const QString &address, int port = 8000)
{
    SocketManager *link = SocketManager::getInstance();
    QSignalSpy up(link, &SocketManager::connectHostEnd);
    if (link->connectToHost(address, port) != 0)
        return false;
    return (up.count() == 1 || up.wait(5000)) && up.count() == 1;
}

// The same, and waits until the fake device has seen `expectedConnections`.
inline bool connectControl(FakeDevice &device, const QString &address, int expectedConnections)
{
    return connectControl(address) && device.waitForConnections(expectedConnections, 5000);
}

// A fake device at the display's control port answering with `responder`
// (none: the device's own default), and the control connection to it open;
// null when either fails.
inline std::unique_ptr<FakeDevice> connectedDevice(FakeDevice::FrameResponder responder = nullptr)
{
    const QString address = QStringLiteral("192.168.2.1");
    auto device = std::make_unique<FakeDevice>(address, 8000);
    if (responder)
        device->setControlResponder(std::move(responder));
    if (!device->listen() || !connectControl(*device, address, 1))
        return nullptr;
    return device;
}

} // namespace LinkTest
