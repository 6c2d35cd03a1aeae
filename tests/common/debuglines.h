#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects log lines, from any thread, while alive.
//   DebugOnly:  debug lines are kept; everything else still reaches the test
//               framework.
//   Everything: lines of every kind are kept; warnings and worse still
//               reach the test framework too.
//   Silent:     lines of every kind are kept and nothing is passed on (for
//               loops whose thousands of lines would only bury a failure).
class DebugLines
{
public:
    enum class Keep
    {
        DebugOnly,
        Everything,
        Silent
    };

    explicit DebugLines(Keep keep = Keep::DebugOnly)
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        mode() = keep;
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
    void clear()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
    }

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
    static Keep &mode()
    {
        static Keep k = Keep::DebugOnly;
        return k;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        bool passOn = false;
        {
            QMutexLocker lock(&mutex());
            switch (mode()) {
            case Keep::DebugOnly:
                if (type == QtDebugMsg)
                    lines().append(msg);
                else
                    passOn = true;
                break;
            case Keep::Everything:
                lines().append(msg);
                passOn = type != QtDebugMsg && type != QtInfoMsg;
                break;
            case Keep::Silent:
                lines().append(msg);
                break;
            }
        }
        if (passOn && previous())
            previous()(type, context, msg);
    }
};
