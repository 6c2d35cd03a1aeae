#pragma once

#include "fleetjob.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace Ui {
class JobPanel;
}
class QTreeWidgetItem;

// The running or last action of the Displays page: its plan per display and
// the question to apply it, then the progress and a result with its reason
// per display, then Retry failed and Revert. Asks nothing modally.
class JobPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(JobPanel)

public:
    explicit JobPanel(QWidget *parent = nullptr);
    ~JobPanel() override;

    // Shows `job` (not owned) from now on.
    void setJob(FleetJob *job);
    FleetJob *job() const { return mJob; }
    // Names to show beside addresses.
    void setNames(const QHash<QString, QString> &names) { mNames = names; }
    // The tree row of `address` (for tests and the page).
    QTreeWidgetItem *itemOf(const QString &address) const;

signals:
    void applyClicked();
    void cancelClicked();
    void stopClicked();
    void retryFailedClicked();
    void revertClicked();
    void closeClicked();

private:
    void refresh();
    void showOutcome(const FleetJob::Outcome &outcome, bool plan);
    QString displayText(const QString &address) const;

    Ui::JobPanel *ui = nullptr;
    QPointer<FleetJob> mJob;
    QHash<QString, QString> mNames;
    QTimer mRefreshTimer;
};
