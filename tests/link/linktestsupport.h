#pragma once

#include "fakedevice.h"
#include "socketmanager.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QtTest>

#include <initializer_list>

namespace LinkTest {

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
    return bytes({0x35, 0xA4, code});
}

// Opens the control connection to a fake device and waits until it is up.
inline bool connectControl(FakeDevice &device, const QString &address, int expectedConnections)
{
    SocketManager *link = SocketManager::getInstance();
    QSignalSpy up(link, &SocketManager::connectHostEnd);
    if (link->connectToHost(address, 8000) != 0)
        return false;
    if (up.isEmpty() && !up.wait(5000))
        return false;
    return up.count() == 1 && device.waitForConnections(expectedConnections, 5000);
}

} // namespace LinkTest
