/*
 * A value type holding the connection settings derived from a model name, plus the search name and
 * a 4G flag; reset overwrites only the four settings.
 */
#pragma once

#include <QMetaType>
#include <QString>

// Identity of the device being connected, derived from a model or search name.
class DeviceInfo
{
public:
    DeviceInfo() = default;

    void setDeviceInfo(const QString &name);
    void setDeviceInfoBySsid(const QString &ssid);
    void reset(QString ip, QString resolution, QString bitRate, int diameter);

    QString ipAddress() const { return mIpAddress; }
    QString resolustion() const { return mResolution; }
    QString bitRate() const { return mBitRate; }
    QString ssid() const { return mSsid; }
    int diameter() const { return mDiameter; }
    bool is4gDevice() const { return mIs4g; }

    static void registerMetaTypes(); // "DeviceInfo" and "DeviceInfo&"

private:
    QString mIpAddress;
    QString mResolution;
    QString mBitRate;
    QString mSsid;
    // Zero until setDeviceInfo or reset runs.
    int mDiameter = 0;
    bool mIs4g = false;
};

// Lets QVariant and queued signals carry a DeviceInfo.
Q_DECLARE_METATYPE(DeviceInfo)
