#pragma once

#include <QByteArray>
#include <QStringList>

// The last lines a worker wrote to its standard error, bounded in lines and
// bytes however much it writes.
class WorkerErrors final
{
public:
    static constexpr int kMaxLines = 20;
    static constexpr int kMaxLineBytes = 1024;

    void add(const QByteArray &bytes);
    // The kept lines, oldest first, with a last line not yet ended.
    QStringList lastLines() const;

private:
    QList<QByteArray> mLines;
    QByteArray mOpen;
};
