#pragma once

#include "fakedevice.h"
#include "linkconnect.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// A fake device at the display's control port and the link's connection to
// it, kept for all the tests of a suite. A test that drops the connection on
// purpose does so through drop(); restore(), called again from cleanup(),
// connects anew, so that a test failing half-way does not leave the later
// ones without a connection.
class SharedControlLink
{
public:
    bool open(FakeDevice::FrameResponder responder)
    {
        mDevice = LinkTest::connectedDevice(std::move(responder));
        return mDevice != nullptr;
    }
    void close() { mDevice.reset(); }

    // Control frames the device has taken so far. An exchange ends only
    // after the device answered, so every frame it sent is counted.
    int frameCount() const { return mDevice->frames().size(); }
    QList<QByteArray> framesSince(int count) const { return mDevice->frames().mid(count); }

    // The device ends every connection; each exchange fails from now on.
    void drop()
    {
        mDown = true;
        mDevice->closeConnections();
    }
    // True when the connection is up, again if it was dropped.
    bool restore()
    {
        if (!mDown)
            return true;
        mDown = false;
        return LinkTest::connectControl(address());
    }

private:
    static QString address() { return QStringLiteral("192.168.2.1"); }

    std::unique_ptr<FakeDevice> mDevice;
    bool mDown = false;
};
