/*
 * Lets the user add displays to the inventory, which the dialog itself never edits: each way of
 * adding ends in addRequested or importRequested for the owner to act on. A FleetCli process runs
 * the search; each device it reports arrives in onFound, which lists it once by address, and its
 * end lands in onSearchEnd. mKnown marks addresses already in the inventory so they are shown but
 * cannot be ticked, and setKnown updates rows already listed. The first show starts a search;
 * later ones run only on request.
 */
#include "adddisplaysdialog.h"
#include "ui_adddisplaysdialog.h"

#include "deviceconnection.h"
#include "devicetext.h"
#include "fleetcli.h"

#include <QFileDialog>
#include <QJsonObject>

namespace {
// The address is the identity used for duplicate and known checks; the name is kept raw for the
// DisplayEntry, apart from the isolated text shown.
constexpr int kAddressRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
} // namespace

AddDisplaysDialog::AddDisplaysDialog(const QStringList &known, QWidget *parent)
    : QDialog(parent), ui(new Ui::AddDisplaysDialog), mSearch(new FleetCli(this)), mKnown(known)
{
    ui->setupUi(this);
    ui->comboBox_addModel->addItems(
        QString::fromLatin1(DeviceConnection::kModelList).split(QLatin1Char(',')));
    connect(mSearch, &FleetCli::deviceResult, this, &AddDisplaysDialog::onFound);
    connect(mSearch, &FleetCli::finished, this, &AddDisplaysDialog::onSearchEnd);
}

AddDisplaysDialog::~AddDisplaysDialog()
{
    delete ui;
}

QString AddDisplaysDialog::modelFromName(const QString &name)
{
    QString best;
    const QStringList models = QString::fromLatin1(DeviceConnection::kModelList).split(',');
    const QStringList parts = name.split(QLatin1Char('_'));
    // The model is one or two of the name's parts; the longest match wins
    // ("57M_4G" over "57M").
    for (int i = 0; i < parts.size(); ++i) {
        // n is 1 or 2 and never runs past the end: for "ORV_57M_4G_1" it tries ORV, ORV_57M, 57M,
        // 57M_4G, 4G, 4G_1 and 1, and on equal lengths the first match found is kept.
        for (int n = 1; n <= 2 && i + n <= parts.size(); ++n) {
            const QString candidate = parts.mid(i, n).join(QLatin1Char('_'));
            if (models.contains(candidate) && candidate.size() > best.size())
                best = candidate;
        }
    }
    return best;
}

void AddDisplaysDialog::setKnown(const QStringList &addresses)
{
    mKnown = addresses;
    for (int i = 0; i < ui->list_found->count(); ++i) {
        QListWidgetItem *item = ui->list_found->item(i);
        if (mKnown.contains(item->data(kAddressRole).toString())) {
            // Rows that become known lose their box and are greyed out; rows that stop being known
            // are not changed back.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable & ~Qt::ItemIsEnabled);
            item->setData(Qt::CheckStateRole, QVariant());
        }
    }
}

void AddDisplaysDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // mSearched is set inside search(), so hiding and showing the dialog again does not repeat the
    // search.
    if (!mSearched)
        search();
}

bool AddDisplaysDialog::isSearching() const
{
    return mSearch->isRunning();
}

void AddDisplaysDialog::search()
{
    // A request while the process runs is ignored, not queued.
    if (mSearch->isRunning())
        return;
    mSearched = true;
    // Results of an earlier search are dropped before the new one starts.
    ui->list_found->clear();
    ui->label_searchState->setText(tr("Searching…"));
    ui->btn_searchAgain->setEnabled(false);
    mSearch->start({QStringLiteral("search")});
}

void AddDisplaysDialog::onFound(const QJsonObject &device)
{
    const QString address = device.value(QStringLiteral("address")).toString();
    const QString name = device.value(QStringLiteral("name")).toString();
    // A result without an address cannot be told apart from others and is skipped.
    if (address.isEmpty())
        return;
    for (int i = 0; i < ui->list_found->count(); ++i) {
        if (ui->list_found->item(i)->data(kAddressRole).toString() == address)
            return;
    }
    // The name is the device's: shown as plain text, never read.
    auto *item = new QListWidgetItem(
        QStringLiteral("%1  %2").arg(DeviceText::isolated(name), address), ui->list_found);
    item->setData(kAddressRole, address);
    item->setData(kNameRole, name);
    // Known rows stay visible but disabled and uncheckable, so on_btn_addChecked_clicked passes
    // them over.
    if (mKnown.contains(address)) {
        item->setText(item->text() + tr("  (already added)"));
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    } else {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void AddDisplaysDialog::onSearchEnd()
{
    ui->btn_searchAgain->setEnabled(true);
    if (!mSearch->error().isEmpty())
        ui->label_searchState->setText(tr("The search failed: %1").arg(mSearch->error()));
    else
        ui->label_searchState->setText(
            tr("%n display(s) answered", nullptr, ui->list_found->count()));
    emit searchFinished();
}

void AddDisplaysDialog::on_btn_searchAgain_clicked()
{
    search();
}

void AddDisplaysDialog::on_btn_addChecked_clicked()
{
    QList<DisplayEntry> entries;
    for (int i = 0; i < ui->list_found->count(); ++i) {
        QListWidgetItem *item = ui->list_found->item(i);
        // Rows without the checkable flag are skipped even if a check state lingers on them.
        if (!(item->flags() & Qt::ItemIsUserCheckable) || item->checkState() != Qt::Checked)
            continue;
        DisplayEntry e;
        e.address = item->data(kAddressRole).toString();
        e.name = item->data(kNameRole).toString();
        e.mode = QStringLiteral("net");
        // An empty model means the name matched none of the known ones.
        e.model = modelFromName(e.name);
        entries << e;
    }
    if (!entries.isEmpty())
        emit addRequested(entries);
}

void AddDisplaysDialog::on_btn_addAddress_clicked()
{
    const QString address = ui->lineEdit_address->text().trimmed();
    if (address.isEmpty())
        return;
    DisplayEntry e;
    e.address = address;
    e.mode = QStringLiteral("net");
    // The model comes from the combo, since a typed address has no reported name to read it from.
    e.model = ui->comboBox_addModel->currentText();
    emit addRequested({e});
    ui->lineEdit_address->clear();
}

void AddDisplaysDialog::on_btn_importFile_clicked()
{
    auto *dialog = new QFileDialog(this, tr("Import displays"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The chosen path is passed on unread; the owner imports it.
    connect(dialog, &QFileDialog::fileSelected, this, &AddDisplaysDialog::importRequested);
    dialog->open();
}

void AddDisplaysDialog::on_btn_addClose_clicked()
{
    accept();
}
