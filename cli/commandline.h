#pragma once

#include "clirequest.h"

#include <QString>
#include <QStringList>

// Reads and checks orvane-cli's command line before anything is sent.
class CommandLine final
{
public:
    enum class Outcome
    {
        Run,
        Help,
        Version,
        UsageError,
    };

    CommandLine() = delete;

    // `arguments` includes the program name first. On UsageError `message`
    // holds one line; on Help the text to print.
    static Outcome parse(const QStringList &arguments, CliRequest &request, QString &message);

    // The arguments a worker for one device is started with; `prepared`
    // (PreparedContent's JSON for the device) when the command sends files.
    static QStringList workerArguments(const CliRequest &request, const QString &device,
                                       const QString &prepared = QString());

    // "NAME" or "NAME.txt" as the device names its playlist files.
    static QString playListFileName(const QString &name);
};
