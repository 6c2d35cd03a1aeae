#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects every debug line, from any thread, while alive; other messages
// still reach the test framework.
class DebugLines
{
public:
    DebugLines()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&DebugLines::capture);
    }
    ~DebugLines() { qInstallMessageHandler(previous()); }
    DebugLines(const DebugLines &) = delete;
    DebugLines &operator=(const DebugLines &) = delete;

    QStringList taken() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    int count(const QString &line) const { return taken().count(line); }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (type == QtDebugMsg) {
            QMutexLocker lock(&mutex());
            lines().append(msg);
            return;
        }
        if (previous())
            previous()(type, context, msg);
    }
};
