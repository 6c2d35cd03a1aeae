#pragma once

#include "fleetjob.h"

#include <QDialog>
#include <QStringList>

namespace Ui {
class ActionDialog;
}

// What an action on the selected displays needs before its plan is shown:
// the files, playlist, value or time, and the rollout. Opened with open(),
// never exec(): the window goes on while it is up.
class ActionDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(ActionDialog)

public:
    enum class Action
    {
        Deploy,
        UsePlayList,
        Output,
        Brightness,
        Clock,
        Firmware,
    };

    ActionDialog(Action action, int displayCount, QWidget *parent = nullptr);
    ~ActionDialog() override;

    Action action() const { return mAction; }
    static QString title(Action action);
    // orvane-cli's command and arguments for what is filled in.
    QStringList command() const;
    FleetJob::Rollout rollout() const;
    // Why the form cannot go on yet; "" when it can.
    QString problem() const;

    void setFiles(const QStringList &files);
    QStringList files() const;

private slots:
    void on_btn_actionOk_clicked();
    void on_btn_actionCancel_clicked();
    void on_btn_deployAddFiles_clicked();
    void on_btn_deployRemoveFile_clicked();
    void on_btn_firmwareBrowse_clicked();

private:
    void updateProblem();

    Ui::ActionDialog *ui = nullptr;
    Action mAction;
};
