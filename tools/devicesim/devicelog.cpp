/*
 * Writes each event line twice: with the prefix to stdout, flushed at once, and without the prefix
 * but with a timestamp into a list that text() joins with CRLF endings; printable() turns every
 * other character into '?'.
 */
#include "devicelog.h"

#include <QDateTime>
#include <cstdio>

void DeviceLog::add(const QString &line)
{
    const QByteArray out = (mPrefix + line).toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);

    mLines.append(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) +
                  line);
    // The oldest lines go first, so after 201 adds the list keeps entries 2 to 201.
    while (mLines.size() > MaxLines)
        mLines.removeFirst();
}

QByteArray DeviceLog::text() const
{
    QByteArray out;
    for (const QString &line : mLines)
        out += line.toUtf8() + "\r\n";
    return out;
}

QString DeviceLog::printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += (c.isPrint() || c == QLatin1Char(' ')) ? c : QChar(QLatin1Char('?'));
    return out;
}
