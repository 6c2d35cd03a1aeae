#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class MainController;

namespace E2e {

// Waits for the next connection result; -1 when none came.
int waitForConnectEnd(MainController *controller, int timeoutMs = 20000);

// Connects in normal mode with that model; the connection result.
int connectInNormalMode(MainController *controller, const QString &model);

// Writes a file in the working directory; its absolute path, empty on failure.
QString writeFile(const QString &name, const QByteArray &content);

// Sends files through the controller and collects every progress report
// until each file has its final report (progress 100 with result 0 or 8).
QList<QList<QVariant>> upload(MainController *controller, const QStringList &files,
                              int timeoutMs = 60000);

} // namespace E2e
