/*
 * Configuration keeps one DeviceStateInfo snapshot: parseDeviceStateData fills it from a device
 * state record, and each setter sends its command and then writes the value it asked for into it,
 * after its own range check.
 */
#pragma once

#include "devicestateinfo.h"
#include "servertype.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Owner of the device settings snapshot; sends every settings command.
class Configuration final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Configuration)

public:
    explicit Configuration(QObject *parent = nullptr);

    int parseDeviceStateData(const QByteArray &deviceStateData);
    // The pointer stays valid while this object lives and shows every later parse or setter
    // change.
    DeviceStateInfo *getDeviceStateInfo() { return &mConfigInfo; }

    int adjustLightValue(char level);
    int setAutoStartSwitch(bool on);
    int setBreathLightSwitch(bool on);
    int setClockTime(bool on, QString start, QString stop);
    int adjustAngleValue(int angle);
    int setDeviceOnSTAMode(QString ssid, QString password);
    int setDeviceOnAPMode();
    int setServer(const ServerType &server);
    int setHotspot(int mode);
    int setMobileData(bool on);
    int setHotspotKey(QString key);

private:
    DeviceStateInfo mConfigInfo;
};
