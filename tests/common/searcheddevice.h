#pragma once

#include "fakedevice.h"
#include "playlistdevice.h"
#include "ssdpresponder.h"

// A net-mode device with the page tests' content at 192.168.0.1, found by a
// search under `name`, that takes only `password`.
struct SearchedDevice
{
    SearchedDevice(const QByteArray &name, const QByteArray &password)
        : device(QStringLiteral("192.168.0.1"), 8000),
          search({"SERVER:" + name + "\r\nLOCATION:192.168.0.1\r\n"})
    {
        device.setHandler(
            device.controlHandler(content.responder(), [password](const FakeDevice::Session &s) {
                return s.password == password ? QByteArray("1") : QByteArray("0");
            }));
    }

    bool start() { return device.listen() && search.start(); }

    FakeDevice device;
    PlaylistDevice content;
    SsdpResponder search;
};
