#pragma once

#include <QString>

class QWidget;

// The Displays page with the simulated fleet listed in `fleetFile` (the
// device list format): the table once every display was polled, then the
// plan of an action on two of them.
bool shootDisplaysPage(QWidget &window, const QString &out, const QString &fleetFile);
