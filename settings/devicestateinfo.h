/*
 * Filled from the device's state record by Configuration::parseDeviceStateData, and updated by the
 * setters as they send commands; hotspotKey is written by setHotspotKey, not by the parse.
 */
#pragma once

#include <QString>
#include <QtGlobal>

// Decoded settings snapshot of the device.
struct DeviceStateInfo
{
    QString coreVersion;
    QString baseBoardVersion;
    QString fpgaVersion;
    qint64 sdRemainCapacity = 0;
    qint8 lightValue = 0;
    quint8 autoStartSwitch = 0;
    quint8 breathLightSwitch = 0;
    QString clockStartTime;
    QString clockStopTime;
    quint8 clockSwitch = 0;
    int angle = 0;
    quint8 usingPlayListIndex = 0;
    quint8 hotspotState = 0;
    bool mobileDataSwitch = false;
    QString hotspotKey;
};
