#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class MainController;

namespace E2e {

// Waits for the next connection result; -1 when none came.
int waitForConnectEnd(MainController *controller, int timeoutMs = 20000);

// Sends files through the controller and collects every progress report
// until each file has its final report (progress 100 with result 0 or 8).
QList<QList<QVariant>> upload(MainController *controller, const QStringList &files,
                              int timeoutMs = 60000);

} // namespace E2e
