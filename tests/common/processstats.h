#pragma once

#include <QByteArray>
#include <QFile>

// What this process has used so far, as Linux reports it.
namespace ProcessStats {

// The value of a "Name: value" line of a /proc/self file; -1 when missing.
inline qint64 procValue(const char *file, const QByteArray &name)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Peak resident memory in bytes.
inline qint64 peakMemory()
{
    const qint64 kib = procValue("/proc/self/status", "VmHWM");
    return kib < 0 ? -1 : kib * 1024;
}

// False in an AddressSanitizer build, whose quarantine of freed memory and
// shadow memory make the peak say nothing about the program's own use.
inline constexpr bool peakMemoryMeaningful()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

// Lets the peak start again from what is resident now.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Bytes read through read() and the like, files and sockets alike.
inline qint64 bytesRead()
{
    return procValue("/proc/self/io", "rchar");
}

} // namespace ProcessStats
