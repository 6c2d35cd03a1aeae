#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class FleetCli;

// One action on a selection of displays, through orvane-cli: first its plan
// (the command with --check, nothing changed on any device), then, once the
// user agreed, the command itself, with a result and its reason per
// display. A display counts as done only when orvane-cli verified its step.
class FleetJob final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FleetJob)

public:
    enum class Stage
    {
        Idle,
        Checking,
        Planned, // the plan is there; waiting for the user
        Applying,
        Done,
        Stopped,
        Failed, // the run itself failed (not started, refused its arguments)
    };
    struct Rollout
    {
        int canary = 0;          // 0: none
        int maxFailPercent = -1; // -1: none
    };
    // What became of one display.
    struct Outcome
    {
        QString address;
        QString name;
        bool done = false; // a result came
        bool ok = false;
        bool changed = false;
        bool started = true;
        QString reason;
        QJsonObject object;
    };

    // `command` is orvane-cli's command and its arguments ("use", "lobby").
    FleetJob(const QString &title, const QStringList &command, const QStringList &devices,
             QObject *parent = nullptr);

    QString title() const { return mTitle; }
    QStringList command() const { return mCommand; }
    QStringList devices() const { return mDevices; }
    void setRollout(const Rollout &rollout) { mRollout = rollout; }
    Rollout rollout() const { return mRollout; }
    Stage stage() const { return mStage; }
    QString error() const { return mError; }

    // Runs the plan (--check).
    void check();
    // Runs the command itself; from Planned, or at once for a retry.
    void apply();
    void stop();
    bool isRunning() const;

    const QList<Outcome> &plans() const { return mPlans; }
    const QList<Outcome> &results() const { return mResults; }
    int finishedCount() const;
    QStringList failedDevices() const;
    QStringList changedDevices() const;

    // The arguments of one run: the command, the rollout options (applying
    // only), --check when planning, the devices.
    QStringList arguments(bool checking) const;
    static Outcome outcomeOf(const QJsonObject &result);

signals:
    void stageChanged(FleetJob::Stage stage);
    // A display's plan or result came (progress).
    void deviceFinished(const QString &address);

private:
    void run(bool checking);
    void onResult(const QJsonObject &result);
    void onFinished();
    void setStage(Stage stage);
    QList<Outcome> &current() { return mStage == Stage::Checking ? mPlans : mResults; }

    QString mTitle;
    QStringList mCommand;
    QStringList mDevices;
    Rollout mRollout;
    Stage mStage = Stage::Idle;
    QString mError;
    QList<Outcome> mPlans;
    QList<Outcome> mResults;
    FleetCli *mCli = nullptr;
};
