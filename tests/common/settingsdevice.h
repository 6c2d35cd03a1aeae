#pragma once

#include "devicebytes.h"
#include "fakedevice.h"

#include <QByteArray>
#include <QMutex>

// The settings a device reports, laid out as its state record.
struct SettingsState
{
    int light = 0;
    int clock = 0;
    qint64 sd = 16000000000LL;
    QByteArray start = "08:00:00";
    QByteArray stop = "20:00:00";
    int angle = 0;
    int breath = 0;
    int autoStart = 0;
    QByteArray versions = QByteArray("\x01\x02\x03\x04\x05\x06", 6);
    int hotspot = 1;
    int mobile = 0;

    QByteArray record() const
    {
        return DeviceBytes::StateRecord()
            .set(3, 1) // output on
            .set(5, light)
            .set(9, clock)
            .setBigEndian(10, 8, sd)
            .set(18, start.size())
            .set(19, stop.size())
            .put(20, start)
            .put(20 + start.size(), stop)
            .setBigEndian(36, 2, angle)
            .set(39, breath)
            .set(41, autoStart)
            .put(42, versions)
            .set(54, 3) // playing
            .set(59, hotspot)
            .set(60, mobile)
            .bytes();
    }
};

// The answer a device gives to each request the settings page makes; the
// state record can change between connections. Thread-safe: the FakeDevice
// answers on its own thread.
class SettingsDevice
{
public:
    void setRecord(const QByteArray &record);
    // The playlist in use then arrives in pieces over about this long, so
    // that its exchange stays open while the program's own timers run.
    void setPlayListSpread(int ms);

    FakeDevice::FrameResponder responder();

private:
    QMutex mMutex;
    QByteArray mRecord;
    int mSpreadMs = 0;
};
