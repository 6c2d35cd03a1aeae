#pragma once

#include <QStringList>

// Cloud server endpoints in ServerType order (default, Singapore, EU).
// Only the row number ever reaches the device.
extern const QStringList cloudAddr;
