/*
 * Derives a device's address, resolution and diameter from a model name by scanning a table of
 * case-insensitive substrings, taking the first row that matches or a fallback row otherwise; the
 * bit rate is always the same. The 4G flag is a separate substring test. A search name is turned
 * into a model name from its second and third underscore-separated fields before the same lookup.
 */
#include "deviceinfo.h"

#include <QStringList>

namespace {

struct ModelRow
{
    const char *const *substrings; // null-terminated
    const char *resolution;
    const char *ip;
    int diameter;
};

const char *const kRow1[] = {"63k", "44k", "44r", "27r", nullptr};
const char *const kRow2[] = {"63r", "63m", "63v", nullptr};
const char *const kRow3[] = {"120k", "kq8", nullptr};
const char *const kRow4[] = {"120r", "kq9", nullptr};
const char *const kRow5[] = {"120m", nullptr};
const char *const kRow6[] = {"49m", "57m", nullptr};
const char *const kRow7[] = {"86m", "91m", nullptr};

// Order matters: a name matching two rows takes the earlier one.
const ModelRow kModelTable[] = {
    {kRow1, "512x512", "192.168.2.1", 512},     {kRow2, "720x720", "192.168.2.1", 720},
    {kRow3, "768x768", "192.168.0.1", 768},     {kRow4, "1024x1024", "192.168.0.1", 1024},
    {kRow5, "1024x1024", "192.168.43.1", 1024}, {kRow6, "720x720", "192.168.43.1", 720},
    {kRow7, "960x960", "192.168.43.1", 960},
};

const ModelRow kFallbackRow = {nullptr, "512x512", "192.168.2.1", 512};

const char kBitRate[] = "1M";

bool rowMatches(const ModelRow &row, const QString &name)
{
    for (const char *const *s = row.substrings; *s; ++s) {
        if (name.contains(QLatin1String(*s), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

void DeviceInfo::setDeviceInfo(const QString &name)
{
    const ModelRow *chosen = &kFallbackRow;
    for (const ModelRow &row : kModelTable) {
        if (rowMatches(row, name)) {
            // Example: "57M_4G" misses rows one to five and matches "57m" in row six, giving
            // 720x720 and diameter 720; the "4g" test then sets the 4G flag.
            chosen = &row;
            break;
        }
    }
    reset(QLatin1String(chosen->ip), QLatin1String(chosen->resolution), QLatin1String(kBitRate),
          chosen->diameter);
    mIs4g = name.contains(QLatin1String("4g"), Qt::CaseInsensitive);
}

void DeviceInfo::setDeviceInfoBySsid(const QString &ssid)
{
    const QStringList parts = ssid.split(QLatin1Char('_'));
    // With fewer than three fields the device settings stay as they were and only the name is
    // kept; "X_63_M" looks up "63M".
    if (parts.size() > 2)
        setDeviceInfo(parts.at(1) + parts.at(2));
    mSsid = ssid;
}

void DeviceInfo::reset(QString ip, QString resolution, QString bitRate, int diameter)
{
    mIpAddress = std::move(ip);
    mResolution = std::move(resolution);
    mBitRate = std::move(bitRate);
    mDiameter = diameter;
}

void DeviceInfo::registerMetaTypes()
{
    qRegisterMetaType<DeviceInfo>("DeviceInfo");
    qRegisterMetaType<DeviceInfo>("DeviceInfo&");
}
