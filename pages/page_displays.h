#pragma once

#include "actiondialog.h"
#include "displaysstore.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class AddDisplaysDialog;
class DesktopNotifier;
class DisplaysFilter;
class DisplaysModel;
class FleetJob;
class JobPanel;
class QTableView;
struct DisplayStatus;
class StatusPoller;

namespace Ui {
class Page_Displays;
}

// Fourth page: every display of the inventory in one table with its status,
// polled in the background by orvane-cli's workers; actions on a selection,
// each shown as a plan first and then as a result per display; the journal
// of the selected displays.
class Page_Displays final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(Page_Displays)

public:
    explicit Page_Displays(QWidget *parent = nullptr);
    ~Page_Displays() override;

    void setParentWindow(QWidget *window) { mParentWindow = window; }
    // Opens the database and starts polling (the page does on its first
    // showing, or at once when a fleet database is already there).
    void start();
    bool isStarted() const { return mStarted; }
    // Re-reads the inventory; the selection and filters stay.
    void reload();

    // The display open in the other pages, left out of the polls ("" none).
    void setOpenDisplay(const QString &address);
    QString openDisplay() const { return mOpenAddress; }

    bool isJobRunning() const;
    // Stops the running action; jobEnded() follows.
    void stopJob();
    FleetJob *job() const { return mJob; }

    // Starts an action's plan on `devices` (what the action dialog does once
    // filled in).
    void startAction(const QString &title, const QStringList &command, const QStringList &devices,
                     const FleetJob::Rollout &rollout);
    // Opens the dialog for `action` on the selection.
    ActionDialog *openAction(ActionDialog::Action action, const QStringList &files = QStringList());
    AddDisplaysDialog *openAddDialog();

    QStringList selectedAddresses() const;
    void selectAddresses(const QStringList &addresses);

    DisplaysModel *model() const { return mModel; }
    DisplaysFilter *filter() const { return mFilter; }
    StatusPoller *poller() const { return mPoller; }
    DesktopNotifier *notifier() const { return mNotifier; }
    JobPanel *jobPanel() const;
    QTableView *table() const;
    DisplaysStore &store() { return mStore; }
    QString notice() const;

signals:
    // Connect to this display in the other pages.
    void openDisplayRequested(const QString &address, const QString &mode, const QString &model);
    void jobEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void on_btn_addDisplays_clicked();
    void on_btn_removeDisplays_clicked();
    void on_btn_openDisplay_clicked();
    void on_btn_deploy_clicked();
    void on_btn_usePlayList_clicked();
    void on_btn_output_clicked();
    void on_btn_brightness_clicked();
    void on_btn_clock_clicked();
    void on_btn_firmware_clicked();
    void on_btn_pollNow_clicked();
    void on_lineEdit_displaysFilter_textChanged(const QString &text);
    void on_spin_pollInterval_valueChanged(int seconds);

private:
    void onPolled(const QString &address, const QDateTime &startedAt, bool ok,
                  const DisplayStatus &status, const QString &reportedName, const QString &error);
    void onTagsEdited(const QString &address, const QStringList &tags);
    void onJobStage();
    void begin(const QString &title, const QStringList &command, const QStringList &devices,
               const FleetJob::Rollout &rollout, bool planFirst);
    void runJob();
    void endJob();
    void retryFailed();
    void revert();
    void followUp(const QString &title, const QStringList &command, const QStringList &devices);
    void showLastChanges(const QStringList &addresses);
    void updateJournal();
    void updateButtons();
    void setJobDevicesSkipped(bool skipped);
    void showNotice(const QString &text);
    QString displayName(const QString &address) const;

    Ui::Page_Displays *ui = nullptr;
    DisplaysStore mStore;
    DisplaysModel *mModel = nullptr;
    DisplaysFilter *mFilter = nullptr;
    StatusPoller *mPoller = nullptr;
    DesktopNotifier *mNotifier = nullptr;
    QPointer<FleetJob> mJob;
    QPointer<AddDisplaysDialog> mAddDialog;
    QWidget *mParentWindow = nullptr;
    QString mOpenAddress;
    QElapsedTimer mJobClock;
    // The journal rows shown, by id.
    QList<qint64> mJournalShown;
    bool mStarted = false;
    // The plan or run waits for a status round that reaches its devices.
    bool mJobWaiting = false;
    bool mJobApplyNext = false;
};
