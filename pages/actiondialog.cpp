/*
 * Collects the inputs for one action on a set of displays and turns them into an orvane-cli
 * argument list through command() and rollout settings through rollout(). The constructor shows
 * the stacked page whose index equals the action's enum value, so the page order in the form must
 * follow the enum. problem() is the single validity check: updateProblem() copies its text to the
 * label and enables OK only when it is empty, and the inputs that can change its answer are
 * connected to updateProblem(). File pickers open without blocking and deliver their choice
 * through signals into setFiles() or the firmware field.
 */
#include "actiondialog.h"
#include "ui_actiondialog.h"

#include <QFileDialog>
#include <QFileInfo>

ActionDialog::ActionDialog(Action action, int displayCount, QWidget *parent)
    : QDialog(parent), ui(new Ui::ActionDialog), mAction(action)
{
    ui->setupUi(this);
    setWindowTitle(title(action));
    ui->label_actionTitle->setText(title(action));
    ui->label_actionTargets->setText(tr("On %n display(s)", nullptr, displayCount));
    // Relies on the stacked widget's pages being in the same order as Action: Deploy is page 0,
    // Firmware page 5.
    ui->stacked_actionFields->setCurrentIndex(int(action));
    connect(ui->lineEdit_deployPlayList, &QLineEdit::textChanged, this,
            &ActionDialog::updateProblem);
    connect(ui->lineEdit_usePlayList, &QLineEdit::textChanged, this, &ActionDialog::updateProblem);
    connect(ui->lineEdit_firmwareFile, &QLineEdit::textChanged, this, &ActionDialog::updateProblem);
    connect(ui->checkBox_clockOn, &QCheckBox::toggled, this, [this](bool on) {
        ui->timeEdit_clockStart->setEnabled(on);
        ui->timeEdit_clockStop->setEnabled(on);
    });
    // Run once now so an empty Deploy or Firmware form starts with OK disabled and its reason
    // shown.
    updateProblem();
}

ActionDialog::~ActionDialog()
{
    delete ui;
}

QString ActionDialog::title(Action action)
{
    switch (action) {
    case Action::Deploy:
        return tr("Deploy");
    case Action::UsePlayList:
        return tr("Use playlist");
    case Action::Output:
        return tr("Output on/off");
    case Action::Brightness:
        return tr("Brightness");
    case Action::Clock:
        return tr("Clock");
    case Action::Firmware:
        return tr("Firmware update");
    }
    // Only reached if action holds a value outside the enum.
    return QString();
}

// Full paths live in UserRole while the visible text is only the file name, so two files with the
// same name in different folders stay distinct here.
QStringList ActionDialog::files() const
{
    QStringList list;
    for (int i = 0; i < ui->list_deployFiles->count(); ++i)
        list << ui->list_deployFiles->item(i)->data(Qt::UserRole).toString();
    return list;
}

void ActionDialog::setFiles(const QStringList &paths)
{
    // files() is read again on each pass, so a path repeated within paths is added once, as is one
    // already listed.
    for (const QString &path : paths) {
        if (files().contains(path))
            continue;
        auto *item = new QListWidgetItem(QFileInfo(path).fileName(), ui->list_deployFiles);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    updateProblem();
}

QStringList ActionDialog::command() const
{
    switch (mAction) {
    case Action::Deploy: {
        QStringList c{QStringLiteral("deploy"), ui->lineEdit_deployPlayList->text().trimmed()};
        // One cycle count applies to every file: with 3 cycles, "/a/b.mp4" becomes "/a/b.mp4:3";
        // with 1 the path goes out bare.
        const int cycles = ui->spin_deployCycles->value();
        for (const QString &file : files())
            c << (cycles == 1 ? file : QStringLiteral("%1:%2").arg(file).arg(cycles));
        return c;
    }
    case Action::UsePlayList:
        return {QStringLiteral("use"), ui->lineEdit_usePlayList->text().trimmed()};
    case Action::Output:
        // Combo index 0 means on; any other index means off.
        return {QStringLiteral("output"), ui->combo_output->currentIndex() == 0
                                              ? QStringLiteral("on")
                                              : QStringLiteral("off")};
    case Action::Brightness:
        return {QStringLiteral("set"), QStringLiteral("brightness"),
                QString::number(ui->spin_brightness->value())};
    case Action::Clock:
        if (!ui->checkBox_clockOn->isChecked())
            return {QStringLiteral("set"), QStringLiteral("clock"), QStringLiteral("off")};
        return {QStringLiteral("set"), QStringLiteral("clock"), QStringLiteral("on"),
                ui->timeEdit_clockStart->time().toString(QStringLiteral("HH:mm:ss")),
                ui->timeEdit_clockStop->time().toString(QStringLiteral("HH:mm:ss"))};
    case Action::Firmware:
        return {QStringLiteral("firmware"), ui->lineEdit_firmwareFile->text().trimmed()};
    }
    // Only reached if mAction holds a value outside the enum.
    return {};
}

FleetJob::Rollout ActionDialog::rollout() const
{
    FleetJob::Rollout r;
    r.canary = ui->spin_canary->value();
    r.maxFailPercent = ui->spin_maxFail->value();
    return r;
}

QString ActionDialog::problem() const
{
    switch (mAction) {
    case Action::Deploy:
        // Files are checked before the playlist name, so with both missing the user sees the files
        // message first.
        if (files().isEmpty())
            return tr("Add the files to deploy, or drop them here.");
        if (ui->lineEdit_deployPlayList->text().trimmed().isEmpty())
            return tr("Name the playlist.");
        return QString();
    case Action::UsePlayList:
        return ui->lineEdit_usePlayList->text().trimmed().isEmpty() ? tr("Name the playlist.")
                                                                    : QString();
    case Action::Firmware:
        // The trimmed path must name an existing regular file when checked; a folder or a missing
        // path keeps OK disabled.
        return QFileInfo(ui->lineEdit_firmwareFile->text().trimmed()).isFile()
                   ? QString()
                   : tr("Choose the update file.");
    // Output, Brightness and Clock always hold a usable value, so they never block.
    default:
        return QString();
    }
}

void ActionDialog::updateProblem()
{
    const QString why = problem();
    ui->label_actionProblem->setText(why);
    ui->btn_actionOk->setEnabled(why.isEmpty());
}

void ActionDialog::on_btn_actionOk_clicked()
{
    // problem() is evaluated again at click time, so a firmware file removed since the field last
    // changed still stops the dialog.
    if (problem().isEmpty())
        accept();
}

void ActionDialog::on_btn_actionCancel_clicked()
{
    reject();
}

void ActionDialog::on_btn_deployAddFiles_clicked()
{
    // Not exec(): the window's other work goes on while it is open.
    auto *dialog = new QFileDialog(this, tr("Files to deploy"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::filesSelected, this, &ActionDialog::setFiles);
    dialog->open();
}

void ActionDialog::on_btn_deployRemoveFile_clicked()
{
    // With no current item this deletes a null pointer and nothing happens; the list may now be
    // empty, hence updateProblem().
    delete ui->list_deployFiles->currentItem();
    updateProblem();
}

void ActionDialog::on_btn_firmwareBrowse_clicked()
{
    auto *dialog = new QFileDialog(this, tr("Firmware update file"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, ui->lineEdit_firmwareFile, &QLineEdit::setText);
    dialog->open();
}
