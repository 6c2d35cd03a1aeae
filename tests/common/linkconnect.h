#pragma once

#include "fakedevice.h"
#include "socketmanager.h"

#include <QSignalSpy>
#include <QString>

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

} // namespace LinkTest
