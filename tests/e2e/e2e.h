#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class MainController;
class SimProcess;

namespace E2e {

// Waits for the next connection result; -1 when none came.
int waitForConnectEnd(MainController *controller, int timeoutMs = 20000);

// Connects in normal mode with that model; the connection result.
int connectInNormalMode(MainController *controller, const QString &model);

// What startAndConnect returns when the simulator did not start.
constexpr int SimNotStarted = -2;

// Starts `sim` as a device in normal mode named "ORV_<model>" at `address`,
// `extra` adding options, then connects to it by that model: the connection
// result, or SimNotStarted.
int startAndConnect(SimProcess &sim, MainController *controller, const QString &address,
                    const QString &model, const QStringList &extra = {});

// Writes a file in the working directory; its absolute path, empty on failure.
QString writeFile(const QString &name, const QByteArray &content);

// The converted file named `name` that this process's upload worker keeps
// in its own folder inside the transcode directory beside the program;
// empty when there is none. Other binaries converting in the same
// directory must use other names.
QString transcodeOutput(const QString &name);

// Sends files through the controller and collects every progress report
// until each file has its final report (progress 100 with result 0 or 8).
QList<QList<QVariant>> upload(MainController *controller, const QStringList &files,
                              int timeoutMs = 60000);

} // namespace E2e
