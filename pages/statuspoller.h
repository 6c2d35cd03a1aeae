#pragma once

#include "displaystatus.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class FleetCli;
class QJsonObject;

// Polls the displays' status every interval through orvane-cli's workers, at
// most `maxAtOnce` at a time and never two connections to one device: a
// round starts only when the one before has ended, and devices the window
// uses otherwise (open in the other pages, in a job) are left out.
class StatusPoller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(StatusPoller)

public:
    struct Target
    {
        QString address;
        bool normalMode = false;
        QString model;
    };

    static constexpr int kDefaultIntervalMs = 30000;
    static constexpr int kDefaultMaxAtOnce = 8;

    explicit StatusPoller(QObject *parent = nullptr);
    ~StatusPoller() override;

    void setTargets(const QList<Target> &targets);
    void setIntervalMs(int ms);
    int intervalMs() const { return mTimer.interval(); }
    void setMaxAtOnce(int count);
    // Left out of the rounds while set.
    void setSkipped(const QString &address, bool skipped);
    bool isSkipped(const QString &address) const { return mSkipped.contains(address); }
    // True while a round that reaches `address` runs.
    bool isPolling(const QString &address) const { return mPolling.contains(address); }
    bool isRoundRunning() const;

    void start();
    void stop();
    // A round now (or as soon as the running one ends).
    void pollNow();

signals:
    // One device's answer: its status, or why there was none.
    void polled(const QString &address, const QDateTime &startedAt, bool ok,
                const DisplayStatus &status, const QString &reportedName, const QString &error);
    void roundFinished();

private:
    void startRound();
    void startGroup();
    void onResult(const QJsonObject &result);
    void onGroupFinished();

    QTimer mTimer;
    QList<Target> mTargets;
    QSet<QString> mSkipped;
    // Devices in the running round, until their result came.
    QSet<QString> mPolling;
    // Groups of the running round still to run (one per mode and model).
    QList<QList<Target>> mGroups;
    FleetCli *mCli = nullptr;
    QDateTime mRoundStart;
    int mMaxAtOnce = kDefaultMaxAtOnce;
    bool mAgain = false;
    bool mStopping = false;
};
