/*
 * Keeps the list of displays. A store holds the entries, tags and journal; a model seen through a
 * filter fills the table; and a poller reads each display's status at an interval, raising desktop
 * notices when one goes offline or comes back. An action chosen in an action dialog runs as a
 * FleetJob shown in the job panel, and begin refuses to start one while another is running or
 * waiting. begin makes the poller skip the job's devices, runJob holds the job back until no
 * status round is talking to any of them, and endJob lifts the skipping and polls again. Most
 * store changes end in reload, which rebuilds the rows, tag chips and poll targets while keeping
 * the selection by address. start opens the store and starts polling once: at construction when
 * the store's file exists, on the first show, or when displays are added.
 */
#include "page_displays.h"
#include "ui_page_displays.h"

#include "adddisplaysdialog.h"
#include "desktopnotifier.h"
#include "devicetext.h"
#include "displaysfilter.h"
#include "displaysmodel.h"
#include "fleetjob.h"
#include "jobpanel.h"
#include "statuspoller.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonDocument>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

namespace {

// A job that ran this long gets a notification when it ends while the
// window is not the active one.
constexpr qint64 kLongJobMs = 20000;
// Journal rows shown for the selection.
constexpr int kJournalRows = 200;

// Keeps only dropped URLs that name existing local files; folders, remote URLs and missing paths
// are left out, and null or URL-less data gives an empty list.
QStringList localFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << url.toLocalFile();
    }
    return files;
}

QString compact(const QJsonObject &o)
{
    // An empty object gives an empty string rather than "{}", so journal cells with no before or
    // after values stay blank.
    return o.isEmpty() ? QString()
                       : QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

Page_Displays::Page_Displays(QWidget *parent)
    : QWidget(parent), ui(new Ui::Page_Displays), mModel(new DisplaysModel(this)),
      mFilter(new DisplaysFilter(this)), mPoller(new StatusPoller(this)),
      mNotifier(new DesktopNotifier(this))
{
    ui->setupUi(this);
    // The page's own background from its style sheet, as a plain widget
    // subclass draws none.
    setAttribute(Qt::WA_StyledBackground);
    // Drops are offered to the whole page; dragEnterEvent accepts only those that carry a local
    // file.
    setAcceptDrops(true);
    // The view shows the filter, so its indexes are filter indexes; selectAddresses maps model
    // rows through mFilter before selecting.
    mFilter->setSourceModel(mModel);
    ui->table_displays->setModel(mFilter);
    ui->table_displays->sortByColumn(DisplaysModel::NameColumn, Qt::AscendingOrder);
    ui->table_displays->verticalHeader()->hide();
    // The row under the pointer is lit, as in the other pages' lists.
    ui->table_displays->viewport()->setAttribute(Qt::WA_Hover);
    ui->table_displays->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui->table_displays->horizontalHeader()->setStretchLastSection(true);
    ui->widget_tagChips->setFilter(mFilter);
    ui->splitter_displays->setStretchFactor(0, 3);
    ui->splitter_displays->setStretchFactor(1, 2);
    // The spin box counts whole seconds, so a default that is not a multiple of 1000 ms shows
    // truncated; for instance, 2500 would show as 2.
    ui->spin_pollInterval->setValue(StatusPoller::kDefaultIntervalMs / 1000);

    connect(mPoller, &StatusPoller::polled, this, &Page_Displays::onPolled);
    // A job that found one of its devices mid-poll waits for the round's end and is started from
    // here.
    connect(mPoller, &StatusPoller::roundFinished, this, [this] {
        if (mJobWaiting)
            runJob();
        // What a script or another window changed meanwhile; the selection's
        // rows only, read through the device index.
        updateJournal();
    });
    // Queued: the reload that follows resets the table, which must not
    // happen while the cell's editor is still handing its text over.
    connect(mModel, &DisplaysModel::tagsEdited, this, &Page_Displays::onTagsEdited,
            Qt::QueuedConnection);
    connect(ui->table_displays->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                updateJournal();
                updateButtons();
            });
    connect(ui->table_displays, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // The tags cell edits in place; any other opens the display.
        if (index.column() != DisplaysModel::TagsColumn)
            on_btn_openDisplay_clicked();
    });
    JobPanel *panel = ui->widget_jobPanel;
    connect(panel, &JobPanel::applyClicked, this, [this] {
        // Apply is acted on only at the Planned stage, so repeated clicks or clicks during a run
        // do nothing. The clock restarts so the long-job notice measures the apply alone.
        if (mJob && mJob->stage() == FleetJob::Stage::Planned) {
            mJobClock.start();
            mJob->apply();
        }
    });
    // Stops any run, lifts the skipping and detaches the panel before the job is deleted.
    connect(panel, &JobPanel::cancelClicked, this, [this] {
        if (mJob)
            mJob->stop();
        endJob();
        ui->widget_jobPanel->setJob(nullptr);
        if (mJob)
            mJob->deleteLater();
    });
    connect(panel, &JobPanel::stopClicked, this, &Page_Displays::stopJob);
    connect(panel, &JobPanel::retryFailedClicked, this, &Page_Displays::retryFailed);
    connect(panel, &JobPanel::revertClicked, this, &Page_Displays::revert);
    // A job still running is not deleted on close; only the panel lets go of it.
    connect(panel, &JobPanel::closeClicked, this, [this] {
        ui->widget_jobPanel->setJob(nullptr);
        if (mJob && !mJob->isRunning())
            mJob->deleteLater();
        updateButtons();
    });

    // A fleet already kept is watched from the start, so that a display that
    // goes offline is told whatever page is shown.
    if (QFile::exists(mStore.path()))
        start();
    updateButtons();
}

Page_Displays::~Page_Displays()
{
    delete ui;
}

JobPanel *Page_Displays::jobPanel() const
{
    return ui->widget_jobPanel;
}

QTableView *Page_Displays::table() const
{
    return ui->table_displays;
}

QString Page_Displays::notice() const
{
    return ui->label_displaysNotice->text();
}

void Page_Displays::showNotice(const QString &text)
{
    ui->label_displaysNotice->setText(text);
}

void Page_Displays::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first showing starts the page when construction did not, because no store file existed
    // yet.
    if (!mStarted)
        start();
}

void Page_Displays::start()
{
    // Repeat calls do nothing, which lets the add button call start before every dialog.
    if (mStarted)
        return;
    mStarted = true;
    // An open error is only shown; reload and polling still go on, and the read errors in reload
    // stay silent while the store is not open.
    const QString error = mStore.open();
    if (!error.isEmpty())
        showNotice(tr("The list of displays cannot be kept: %1").arg(error));
    reload();
    mPoller->start();
}

void Page_Displays::reload()
{
    // Read before setEntries replaces the rows, then restored by address at the end, since row
    // positions may change.
    const QStringList selected = selectedAddresses();
    QList<DisplayEntry> entries;
    QString error = mStore.list(entries);
    if (!error.isEmpty() && mStore.isOpen())
        showNotice(tr("The list of displays cannot be read: %1").arg(error));
    // Columns are sized to their contents only on the reload that first fills an empty table.
    const bool first = mModel->rowCount() == 0;
    mModel->setEntries(entries);
    showLastChanges(mModel->addresses());
    ui->widget_tagChips->setTags(mModel->allTags());

    QList<StatusPoller::Target> targets;
    for (const DisplayEntry &e : qAsConst(entries))
        targets.append({e.address, e.mode == QLatin1String("normal"), e.model});
    mPoller->setTargets(targets);
    selectAddresses(selected);
    // Once the rows are there; afterwards the widths are the user's.
    if (first && mModel->rowCount() > 0)
        ui->table_displays->resizeColumnsToContents();
    // An open add dialog is given the addresses now listed, so it stays current after each change.
    if (mAddDialog)
        mAddDialog->setKnown(mModel->addresses());
    updateJournal();
    updateButtons();
}

QStringList Page_Displays::selectedAddresses() const
{
    QStringList list;
    const QModelIndexList rows = ui->table_displays->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        list << index.data(DisplaysModel::AddressRole).toString();
    return list;
}

void Page_Displays::selectAddresses(const QStringList &addresses)
{
    QItemSelection selection;
    for (const QString &address : addresses) {
        // Addresses no longer listed are skipped, and rows hidden by the filter map to an invalid
        // index and stay unselected.
        const int row = mModel->rowOf(address);
        if (row < 0)
            continue;
        const QModelIndex index = mFilter->mapFromSource(mModel->index(row, 0));
        if (index.isValid())
            selection.select(index, index);
    }
    // ClearAndSelect replaces the whole selection, so an empty list clears it.
    ui->table_displays->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
}

QString Page_Displays::displayName(const QString &address) const
{
    const DisplayRow *row = mModel->row(address);
    // Falls back to the address when the display is unknown or has no name.
    return row && !row->entry.name.isEmpty() ? row->entry.name : address;
}

void Page_Displays::setOpenDisplay(const QString &address)
{
    // One display is open at a time: the previous one is polled again before the new one is
    // skipped, and an empty address only releases the previous one.
    if (!mOpenAddress.isEmpty())
        mPoller->setSkipped(mOpenAddress, false);
    mOpenAddress = address;
    if (!address.isEmpty())
        mPoller->setSkipped(address, true);
}

void Page_Displays::onPolled(const QString &address, const QDateTime &startedAt, bool ok,
                             const DisplayStatus &status, const QString &reportedName,
                             const QString &error)
{
    // The old name is read before applyPoll, which may update the row.
    const DisplayRow *before = mModel->row(address);
    const QString oldName = before ? before->entry.name : QString();
    const DisplaysModel::Transition t =
        mModel->applyPoll(address, startedAt, ok, status, reportedName, error);
    // Only a successful poll that reports a new, non-empty name writes to the store.
    if (ok && !reportedName.isEmpty() && reportedName != oldName) {
        // A name the inventory does not keep is still shown; nothing else
        // depends on it.
        const QString why = mStore.setReportedName(address, reportedName);
        if (!why.isEmpty())
            qDebug("Page_Displays: name not kept: %s", qPrintable(why));
    }
    const QString who = QStringLiteral("%1 (%2)").arg(displayName(address), address);
    // Notices come only on a change of state, not on each failed poll in a row.
    if (t == DisplaysModel::Transition::WentOffline)
        mNotifier->notify(tr("Display offline"), tr("%1 stopped answering: %2").arg(who, error));
    else if (t == DisplaysModel::Transition::CameBack)
        mNotifier->notify(tr("Display back online"), tr("%1 answers again").arg(who));
}

void Page_Displays::onTagsEdited(const QString &address, const QStringList &tags)
{
    const QString error = mStore.setTags(address, tags);
    if (!error.isEmpty())
        showNotice(tr("Tags not changed: %1").arg(error));
    // Reloads even after an error, so the table shows the tags the store actually kept.
    reload();
}

bool Page_Displays::isJobRunning() const
{
    // A job waiting for polls counts as running, so the buttons stay disabled and begin refuses a
    // second job.
    return mJob && (mJob->isRunning() || mJobWaiting);
}

void Page_Displays::stopJob()
{
    if (!mJob)
        return;
    // A waiting job never started, so it is ended here directly; a running job ends later through
    // onJobStage once stop takes effect.
    if (mJobWaiting) {
        mJobWaiting = false;
        endJob();
        emit jobEnded();
        return;
    }
    mJob->stop();
}

void Page_Displays::startAction(const QString &title, const QStringList &command,
                                const QStringList &devices, const FleetJob::Rollout &rollout)
{
    begin(title, command, devices, rollout, true);
}

void Page_Displays::begin(const QString &title, const QStringList &command,
                          const QStringList &devices, const FleetJob::Rollout &rollout,
                          bool planFirst)
{
    if (isJobRunning()) {
        showNotice(tr("Another action is still running; wait for it or stop it."));
        return;
    }
    // The finished job is deleted later; setJob below points the panel at the new one.
    if (mJob)
        mJob->deleteLater();
    mJob = new FleetJob(title, command, devices, this);
    mJob->setRollout(rollout);
    connect(mJob, &FleetJob::stageChanged, this, &Page_Displays::onJobStage);
    QHash<QString, QString> names;
    for (const QString &address : devices)
        names.insert(address, mModel->row(address) ? mModel->row(address)->entry.name : QString());
    ui->widget_jobPanel->setNames(names);
    ui->widget_jobPanel->setJob(mJob);
    ui->tabs_displaysBottom->setCurrentWidget(ui->tab_job);
    // With planFirst the job first runs check, and apply waits for the panel's Apply at the
    // Planned stage; follow-ups apply straight away.
    mJobApplyNext = !planFirst;
    // The poller leaves the job's devices alone until endJob, so it opens no connections to them
    // during the job.
    setJobDevicesSkipped(true);
    runJob();
}

void Page_Displays::followUp(const QString &title, const QStringList &command,
                             const QStringList &devices)
{
    // Nothing happens for an empty device list or while a job is running or waiting.
    if (devices.isEmpty() || isJobRunning())
        return;
    // Retry and Revert carry out what was already agreed, without a new
    // plan; the rollout of the first run holds for the retry.
    const FleetJob::Rollout rollout = mJob ? mJob->rollout() : FleetJob::Rollout();
    begin(title, command, devices, rollout, false);
}

void Page_Displays::runJob()
{
    if (!mJob)
        return;
    // One connection per device: a status round that reaches one of them
    // ends first.
    for (const QString &address : mJob->devices()) {
        // For instance, with a job over A and B while a round is polling B, the job waits; the
        // round's end calls runJob again.
        if (mPoller->isPolling(address)) {
            mJobWaiting = true;
            updateButtons();
            return;
        }
    }
    mJobWaiting = false;
    mJobClock.start();
    if (mJobApplyNext)
        mJob->apply();
    else
        mJob->check();
    updateButtons();
}

void Page_Displays::setJobDevicesSkipped(bool skipped)
{
    if (!mJob)
        return;
    for (const QString &address : mJob->devices()) {
        // The open display stays skipped, as setOpenDisplay holds it until another one is opened.
        if (address != mOpenAddress)
            mPoller->setSkipped(address, skipped);
    }
}

void Page_Displays::endJob()
{
    setJobDevicesSkipped(false);
    mJobWaiting = false;
    // Polls at once so the rows show each display's state after the job.
    mPoller->pollNow();
    // Only what the job changed is read again: the rows, the tag chips and
    // the selection stay as they are, and the polls bring the rest.
    if (mJob)
        showLastChanges(mJob->devices());
    updateJournal();
    updateButtons();
}

void Page_Displays::showLastChanges(const QStringList &addresses)
{
    QHash<QString, QString> changes;
    const QString error = mStore.lastChanges(addresses, changes);
    if (!error.isEmpty() && mStore.isOpen())
        showNotice(tr("The journal cannot be read: %1").arg(error));
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        mModel->setLastChange(it.key(), it.value());
}

void Page_Displays::onJobStage()
{
    if (!mJob)
        return;
    const FleetJob::Stage stage = mJob->stage();
    // Only the three final stages end the job; other stage changes just refresh the buttons.
    if (stage == FleetJob::Stage::Done || stage == FleetJob::Stage::Stopped ||
        stage == FleetJob::Stage::Failed) {
        endJob();
        const bool away = !window()->isActiveWindow();
        // For instance, an apply that ran 25 s while the window was inactive, with 10 results and
        // 2 of them failed, shows "8 displays done, 2 failed". A failed job gives no notice here.
        if (stage != FleetJob::Stage::Failed && away && mJobClock.elapsed() >= kLongJobMs) {
            const int failed = mJob->failedDevices().size();
            mNotifier->notify(
                tr("%1 finished").arg(mJob->title()),
                tr("%1 displays done, %2 failed").arg(mJob->results().size() - failed).arg(failed));
        }
        emit jobEnded();
    }
    updateButtons();
}

void Page_Displays::retryFailed()
{
    if (!mJob)
        return;
    followUp(mJob->title(), mJob->command(), mJob->failedDevices());
}

void Page_Displays::revert()
{
    if (!mJob)
        return;
    QStringList devices;
    for (const FleetJob::Outcome &o : mJob->results()) {
        // Only devices the job started on are reverted; devices it never reached are left out.
        if (o.started)
            devices << o.address;
    }
    followUp(tr("Revert"), {QStringLiteral("revert")}, devices);
}

ActionDialog *Page_Displays::openAction(ActionDialog::Action action, const QStringList &files)
{
    const QStringList devices = selectedAddresses();
    if (devices.isEmpty()) {
        showNotice(tr("Select the displays first."));
        return nullptr;
    }
    auto *dialog = new ActionDialog(action, devices.size(), this);
    // Deleted on close. The lambda keeps its own copy of devices, so changing the selection while
    // the dialog is open does not change the targets.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFiles(files);
    connect(dialog, &QDialog::accepted, this, [this, dialog, devices] {
        startAction(ActionDialog::title(dialog->action()), dialog->command(), devices,
                    dialog->rollout());
    });
    // Not exec(): the polls and the window go on meanwhile.
    dialog->open();
    return dialog;
}

AddDisplaysDialog *Page_Displays::openAddDialog()
{
    // One add dialog is reused while it exists; a later click only shows and raises it.
    if (!mAddDialog) {
        mAddDialog = new AddDisplaysDialog(mModel->addresses(), this);
        mAddDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(mAddDialog, &AddDisplaysDialog::addRequested, this,
                [this](const QList<DisplayEntry> &entries) {
                    const QString error = mStore.add(entries);
                    showNotice(error.isEmpty() ? tr("Added %n display(s).", nullptr, entries.size())
                                               : tr("Not added: %1").arg(error));
                    reload();
                    // Polls at once so the new displays get a status without waiting for the
                    // interval.
                    mPoller->pollNow();
                });
        connect(mAddDialog, &AddDisplaysDialog::importRequested, this, [this](const QString &path) {
            const QString error = mStore.importFile(path);
            showNotice(error.isEmpty() ? tr("Imported %1.").arg(QFileInfo(path).fileName())
                                       : tr("Not imported: %1").arg(error));
            reload();
            mPoller->pollNow();
        });
    }
    mAddDialog->show();
    mAddDialog->raise();
    return mAddDialog;
}

void Page_Displays::on_btn_addDisplays_clicked()
{
    // Adding also opens the store and starts polling when the page has not been shown yet.
    start();
    openAddDialog();
}

void Page_Displays::on_btn_removeDisplays_clicked()
{
    const QStringList addresses = selectedAddresses();
    if (addresses.isEmpty())
        return;
    const QString error = mStore.remove(addresses);
    showNotice(error.isEmpty()
                   ? tr("Removed %n display(s) from the list.", nullptr, addresses.size())
                   : tr("Not removed: %1").arg(error));
    reload();
}

void Page_Displays::on_btn_openDisplay_clicked()
{
    const QStringList addresses = selectedAddresses();
    // Opening needs exactly one selected display; none or several only show the notice.
    if (addresses.size() != 1) {
        showNotice(tr("Select one display to open."));
        return;
    }
    const DisplayRow *row = mModel->row(addresses.first());
    if (!row)
        return;
    // The opened display is kept out of polling while it is open.
    setOpenDisplay(row->entry.address);
    emit openDisplayRequested(row->entry.address, row->entry.mode, row->entry.model);
}

void Page_Displays::on_btn_deploy_clicked()
{
    openAction(ActionDialog::Action::Deploy);
}

void Page_Displays::on_btn_usePlayList_clicked()
{
    openAction(ActionDialog::Action::UsePlayList);
}

void Page_Displays::on_btn_output_clicked()
{
    openAction(ActionDialog::Action::Output);
}

void Page_Displays::on_btn_brightness_clicked()
{
    openAction(ActionDialog::Action::Brightness);
}

void Page_Displays::on_btn_clock_clicked()
{
    openAction(ActionDialog::Action::Clock);
}

void Page_Displays::on_btn_firmware_clicked()
{
    openAction(ActionDialog::Action::Firmware);
}

void Page_Displays::on_btn_pollNow_clicked()
{
    mPoller->pollNow();
}

void Page_Displays::on_lineEdit_displaysFilter_textChanged(const QString &text)
{
    mFilter->setText(text);
}

void Page_Displays::on_spin_pollInterval_valueChanged(int seconds)
{
    mPoller->setIntervalMs(seconds * 1000);
}

void Page_Displays::dragEnterEvent(QDragEnterEvent *event)
{
    // The drag is accepted only when at least one local file is carried.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Page_Displays::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // Dropped files open a Deploy dialog for the selected displays; with nothing selected,
    // openAction only shows its notice.
    openAction(ActionDialog::Action::Deploy, files);
}

void Page_Displays::updateJournal()
{
    QList<DisplaysStore::Change> changes;
    const QString error = mStore.changes(selectedAddresses(), kJournalRows, changes);
    if (!error.isEmpty() && mStore.isOpen())
        showNotice(tr("The journal cannot be read: %1").arg(error));
    QList<qint64> ids;
    for (const DisplaysStore::Change &c : qAsConst(changes))
        ids << c.id;
    // The same rows stay where the user scrolled them.
    if (ids == mJournalShown && ui->tree_journal->topLevelItemCount() == ids.size())
        return;
    mJournalShown = ids;
    ui->tree_journal->clear();
    for (const DisplaysStore::Change &c : qAsConst(changes)) {
        auto *item = new QTreeWidgetItem(ui->tree_journal);
        // Times are stored apart from the local zone and shown in local time.
        item->setText(0, c.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        const QString name = c.name.isEmpty() ? displayName(c.device) : c.name;
        item->setText(1, QStringLiteral("%1 (%2)").arg(DeviceText::isolated(name), c.device));
        item->setText(2, c.command);
        item->setText(3, c.result);
        item->setText(4, DeviceText::isolated(compact(c.before)));
        item->setText(5, DeviceText::isolated(compact(c.after)));
        item->setText(6, DeviceText::isolated(c.reason));
        item->setText(7, QStringLiteral("%1 (%2)").arg(c.user, c.program));
    }
}

void Page_Displays::updateButtons()
{
    const int selected = selectedAddresses().size();
    // Action and remove buttons need a selection and no job running or waiting.
    const bool free = !isJobRunning();
    for (QPushButton *b : {ui->btn_deploy, ui->btn_usePlayList, ui->btn_output, ui->btn_brightness,
                           ui->btn_clock, ui->btn_firmware})
        b->setEnabled(selected > 0 && free);
    ui->btn_removeDisplays->setEnabled(selected > 0 && free);
    // Opening needs exactly one selection and stays possible while a job runs.
    ui->btn_openDisplay->setEnabled(selected == 1);
}
