/*
 * Shows one FleetJob in a tree with one top-level row per display outcome, keyed by its address in
 * Qt::UserRole, the result in column 1 and the plan lines or failure reason in column 2. Around
 * the tree sit the stage text, a done/failed summary, a progress bar and the buttons the stage
 * allows. refresh rebuilds all of it from the job: a stage change calls it at once, while a
 * finished display only starts a single-shot timer, so a burst shares one rebuild. The buttons
 * just re-emit their clicks as signals and the panel never acts on the job.
 */
#include "jobpanel.h"
#include "ui_jobpanel.h"

#include "devicetext.h"
#include "plantext.h"

#include <QHeaderView>
#include <QSet>

namespace {

// Results that come close together are shown together: a run over many
// displays rebuilds the list a few times a second, not once a display.
constexpr int kRefreshEveryMs = 150;

} // namespace

JobPanel::JobPanel(QWidget *parent) : QWidget(parent), ui(new Ui::JobPanel)
{
    ui->setupUi(this);
    // Single-shot, so a burst of finishes leads to one refresh; refresh stops it, so a stage
    // change in the meantime does the pending rebuild early.
    mRefreshTimer.setSingleShot(true);
    mRefreshTimer.setInterval(kRefreshEveryMs);
    connect(&mRefreshTimer, &QTimer::timeout, this, &JobPanel::refresh);
    ui->tree_jobDisplays->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->tree_jobDisplays->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(ui->btn_jobApply, &QPushButton::clicked, this, &JobPanel::applyClicked);
    connect(ui->btn_jobCancel, &QPushButton::clicked, this, &JobPanel::cancelClicked);
    connect(ui->btn_jobStop, &QPushButton::clicked, this, &JobPanel::stopClicked);
    connect(ui->btn_jobRetryFailed, &QPushButton::clicked, this, &JobPanel::retryFailedClicked);
    connect(ui->btn_jobRevert, &QPushButton::clicked, this, &JobPanel::revertClicked);
    connect(ui->btn_jobClose, &QPushButton::clicked, this, &JobPanel::closeClicked);
    // With no job the stage is Idle, which hides every button and the progress bar.
    refresh();
}

JobPanel::~JobPanel()
{
    delete ui;
}

void JobPanel::setJob(FleetJob *job)
{
    // Drops every connection from the old job to this panel, so a replaced job no longer redraws
    // it; mJob is a QPointer and reads as null once its job is deleted.
    if (mJob)
        mJob->disconnect(this);
    mJob = job;
    if (job) {
        connect(job, &FleetJob::stageChanged, this, &JobPanel::refresh);
        // Started only when idle and never restarted, so the first finish of a burst fixes the
        // deadline: finishes at 0, 40 and 120 ms give one refresh at 150 ms, and a steady stream
        // still redraws every 150 ms instead of being pushed back.
        connect(job, &FleetJob::deviceFinished, this, [this] {
            if (!mRefreshTimer.isActive())
                mRefreshTimer.start();
        });
    }
    refresh();
}

QString JobPanel::displayText(const QString &address) const
{
    // Without a name the bare address is shown; name N gives "N (address)", with the name isolated
    // by DeviceText.
    const QString name = mNames.value(address);
    if (name.isEmpty())
        return address;
    return QStringLiteral("%1 (%2)").arg(DeviceText::isolated(name), address);
}

QTreeWidgetItem *JobPanel::itemOf(const QString &address) const
{
    // Linear scan by the address kept in Qt::UserRole; the first match wins, and null means no row
    // lists it.
    for (int i = 0; i < ui->tree_jobDisplays->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = ui->tree_jobDisplays->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == address)
            return item;
    }
    return nullptr;
}

void JobPanel::showOutcome(const FleetJob::Outcome &o, bool plan)
{
    auto *item = new QTreeWidgetItem(ui->tree_jobDisplays);
    item->setData(0, Qt::UserRole, o.address);
    item->setText(0, displayText(o.address));
    QString result;
    QColor colour(Qt::white);
    // The checks run in this order, so an unfinished outcome shows only waiting or reading
    // whatever its other flags hold, a succeeded plan stays white and only a succeeded result
    // turns green.
    if (!o.done) {
        result = plan ? tr("reading…") : tr("waiting");
    } else if (!o.started) {
        result = tr("not started");
        colour = QColor(255, 190, 80);
    } else if (!o.ok) {
        result = tr("failed");
        colour = QColor(255, 110, 110);
    } else if (plan) {
        result = o.changed ? tr("will change") : tr("nothing to change");
    } else {
        result = o.changed ? tr("done") : tr("already so");
        colour = QColor(120, 220, 120);
    }
    item->setText(1, result);
    item->setForeground(1, colour);
    // Unfinished outcomes get no detail column and no children.
    if (!o.done)
        return;
    // What would change (the plan) or changed; a failure's reason first.
    const QStringList lines = PlanText::lines(o.object);
    item->setText(2, DeviceText::isolated(!o.ok ? o.reason : PlanText::summary(o.object)));
    // A succeeded outcome whose text is one unindented line shows only that line in the row;
    // otherwise each line, as of ["A", " B"], becomes a child row, and a failure lists its lines
    // under its reason.
    const bool onlyTheSummary =
        o.ok && lines.size() == 1 && !lines.first().startsWith(QLatin1Char(' '));
    if (onlyTheSummary)
        return;
    for (const QString &line : lines) {
        auto *child = new QTreeWidgetItem(item);
        child->setText(2, DeviceText::isolated(line));
    }
}

void JobPanel::refresh()
{
    mRefreshTimer.stop();
    // The rows opened to read their details stay open.
    QSet<QString> expanded;
    // Expansion is read by address before clear() deletes the rows, and is restored below only for
    // addresses still listed.
    for (int i = 0; i < ui->tree_jobDisplays->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ui->tree_jobDisplays->topLevelItem(i);
        if (item->isExpanded())
            expanded.insert(item->data(0, Qt::UserRole).toString());
    }
    ui->tree_jobDisplays->clear();
    // No job counts as Idle, so the switch below reaches mJob->error() only for Failed, which
    // needs a job.
    const FleetJob::Stage stage = mJob ? mJob->stage() : FleetJob::Stage::Idle;
    // A run that could not start shows the list it was making.
    const bool planning = stage == FleetJob::Stage::Checking || stage == FleetJob::Stage::Planned ||
                          (stage == FleetJob::Stage::Failed && mJob && mJob->results().isEmpty());
    if (mJob) {
        ui->label_jobTitle->setText(mJob->title());
        // Plans are listed while Checking and Planned and for a run that failed before any result;
        // every other stage lists results.
        const QList<FleetJob::Outcome> &list = planning ? mJob->plans() : mJob->results();
        for (const FleetJob::Outcome &o : list)
            showOutcome(o, planning);
        for (const QString &address : qAsConst(expanded)) {
            if (QTreeWidgetItem *item = itemOf(address))
                item->setExpanded(true);
        }
        // qMax keeps the maximum at least 1: with no devices a 0..0 range would make QProgressBar
        // show its busy indicator.
        ui->progress_job->setMaximum(qMax(1, mJob->devices().size()));
        ui->progress_job->setValue(mJob->finishedCount());
    }
    QString stageText;
    switch (stage) {
    case FleetJob::Stage::Idle:
        break;
    case FleetJob::Stage::Checking:
        stageText = tr("reading each display to make the plan…");
        break;
    case FleetJob::Stage::Planned:
        stageText = tr("the plan: apply it?");
        break;
    case FleetJob::Stage::Applying:
        stageText = tr("applying…");
        break;
    case FleetJob::Stage::Done:
        stageText = tr("finished");
        break;
    case FleetJob::Stage::Stopped:
        stageText = tr("stopped");
        break;
    case FleetJob::Stage::Failed:
        stageText = tr("could not run: %1").arg(mJob->error());
        break;
    }
    ui->label_jobStage->setText(stageText);
    const bool ended = stage == FleetJob::Stage::Done || stage == FleetJob::Stage::Stopped;
    // Counted only once the run has ended; 10 results with 3 failed devices give "7 done, 3
    // failed".
    const int failed = mJob && ended ? mJob->failedDevices().size() : 0;
    if (mJob && ended)
        ui->label_jobSummary->setText(
            tr("%1 done, %2 failed").arg(mJob->results().size() - failed).arg(failed));
    else
        ui->label_jobSummary->clear();
    // The plan is applied only when at least one display can be served.
    bool anyPlanned = false;
    if (mJob) {
        for (const FleetJob::Outcome &o : mJob->plans())
            anyPlanned = anyPlanned || o.ok;
    }
    ui->btn_jobApply->setVisible(stage == FleetJob::Stage::Planned);
    ui->btn_jobApply->setEnabled(anyPlanned);
    ui->btn_jobCancel->setVisible(stage == FleetJob::Stage::Planned ||
                                  stage == FleetJob::Stage::Checking);
    ui->btn_jobStop->setVisible(stage == FleetJob::Stage::Applying);
    ui->btn_jobRetryFailed->setVisible(ended);
    ui->btn_jobRetryFailed->setEnabled(failed > 0);
    ui->btn_jobRevert->setVisible(ended);
    ui->btn_jobRevert->setEnabled(mJob && !mJob->results().isEmpty());
    ui->btn_jobClose->setVisible(ended || stage == FleetJob::Stage::Failed);
    ui->progress_job->setVisible(stage != FleetJob::Stage::Idle);
}
