#pragma once

#include "deviceitem.h"

#include <QList>

// One SSDP search as the window runs it, with the devices that answered
// (name and address), each once.
class DeviceSearch final
{
public:
    DeviceSearch() = delete;

    static QList<DeviceItem> run();
};
