#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class SimProcess;

// Runs the built orvane-cli as a user would, and the chores around it.
namespace CliRun {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
    // The --json lines, one object per device.
    QList<QJsonObject> objects() const;
};

// `home` becomes HOME (the remembered passwords live below it); `extra`
// adds or overrides environment variables; `input` is all of standard input.
// The program runs with the link's short test waits (ShortLinkTimings)
// unless `extra` sets ORVANE_TEST_LINK_TIMINGS.
Outcome run(const QStringList &arguments, const QString &home,
            const QProcessEnvironment &extra = QProcessEnvironment(),
            const QByteArray &input = QByteArray());

// The simulator's data directory, from its first line of output.
QString dataDir(SimProcess &sim);

// Starts a net-mode simulator named ORV_<model>_<n> at `address`.
bool startNetDevice(SimProcess &sim, const QString &address, const QString &password,
                    const QStringList &extra = {});

// Connects the window's controller (in this process) in net mode, so that a
// test reads the device's state by a path of its own.
bool connectController(const QString &address, const QString &password);

// The playlist in use as the controller reads it; empty when it could not
// connect.
QString playListInUse(const QString &address, const QString &password);

} // namespace CliRun
