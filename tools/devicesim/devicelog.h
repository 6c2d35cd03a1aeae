#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Everything the simulated device reports: one readable line per event on
// stdout (flushed at once, so a watching test or user sees it immediately)
// and the device's own log, served to the client on request.
class DeviceLog final
{
public:
    DeviceLog() = default;
    Q_DISABLE_COPY(DeviceLog)

    void add(const QString &line);
    // Set apart the lines of one device among many on the same output.
    void setPrefix(const QString &prefix) { mPrefix = prefix; }
    QByteArray text() const;

    // Outside text (names, SSIDs) goes into log lines; control characters
    // are replaced so that it cannot forge a line of its own.
    static QString printable(const QString &text);

private:
    static constexpr int MaxLines = 200;
    QStringList mLines;
    QString mPrefix;
};
