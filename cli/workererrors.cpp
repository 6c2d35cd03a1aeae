/*
 * Buffers a worker's standard error as it arrives in chunks: add cuts the bytes into ended lines
 * and an open tail, and lastLines reads back the newest lines.
 */
#include "workererrors.h"

void WorkerErrors::add(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (c == '\n') {
            mLines.append(mOpen);
            mOpen.clear();
            if (mLines.size() > kMaxLines)
                mLines.removeFirst();
        } else if (mOpen.size() < kMaxLineBytes) {
            mOpen.append(c);
        }
    }
}

QStringList WorkerErrors::lastLines() const
{
    QStringList lines;
    QList<QByteArray> all = mLines;
    if (!mOpen.isEmpty())
        all.append(mOpen);
    // The open tail can make 21 lines, and then the start index is 1.
    for (int i = qMax(0, int(all.size()) - kMaxLines); i < all.size(); ++i) {
        if (!all.at(i).trimmed().isEmpty())
            lines.append(QString::fromUtf8(all.at(i)));
    }
    return lines;
}
