#pragma once

#include "devicerecord.h"

#include <QString>
#include <QVector>

// The plain device list of `--devices` and `inventory import|export`: one
// device a line, its address first, then optional words `model=M`,
// `mode=net|normal` and tags `K=V`; '#' starts a comment, blank lines are
// skipped.
class DeviceListFile final
{
public:
    DeviceListFile() = delete;

    // On a line that cannot be read returns why, with its line number, and
    // nothing in `records`. A device listed twice is kept once, where it is
    // listed first, with the words of both lines.
    static QString parse(const QString &text, QVector<DeviceRecord> &records);
    // Reads a file; a file that cannot be read is an error naming it.
    static QString read(const QString &path, QVector<DeviceRecord> &records);
    // The records as lines `parse` reads back the same (the note and the
    // reported name are not part of the format).
    static QString write(const QVector<DeviceRecord> &records);

private:
    static QString parseLine(const QString &line, DeviceRecord &record);
};
