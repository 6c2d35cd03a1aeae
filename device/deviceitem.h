#pragma once

#include <QString>

// One device found by a search.
struct DeviceItem
{
    QString name;     // from the "SERVER:" line
    QString address;  // from the "LOCATION:" line
    QString password; // remembered password, or empty
};
