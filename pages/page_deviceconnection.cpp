/*
 * Drives the connection page. A stacked widget switches between the mode choice, normal mode,
 * search and typed-address sub-pages. Each connect, search or password action goes through mHeld,
 * so the controller call runs only once the device is free. Search results and the end of a
 * connection arrive as controller signals. onConnectEnd turns the result into either
 * connectSuccessfully or a dialog, and on a password request it hooks the dialog's entry to
 * onPasswordEntered, which sendPassword unhooks again. One Dialog lives as long as the page and is
 * placed over the parent window before each showing.
 */
#include "page_deviceconnection.h"
#include "ui_page_deviceconnection.h"

#include "connectresult.h"
#include "devicetext.h"
#include "dialog.h"
#include "dialogposition.h"
#include "maincontroller.h"

#include <QDebug>
#include <QVariant>

namespace {
// Indexes into ui->stackedWidget; the mode-selection page is the only one where the back button is
// hidden.
enum ConnectionSubPage
{
    ModeSelectionPage = 0,
    NormalModePage = 1,
    NetModePage = 2,
    ManualPage = 3
};
}

Page_DeviceConnection::Page_DeviceConnection(QWidget *parent)
    : QWidget(parent), ui(new Ui::Page_DeviceConnection), mParentWindow(parent), mHeld(this)
{
    ui->setupUi(this);
    // Created without a parent, so the destructor deletes it. The same dialog serves every
    // attempt, which lets one password connection stay on it between showings.
    mDialog = new Dialog;
    setStyleSheet(QStringLiteral("color: white; background-color: rgb(43,45,60)"));

    ui->label_selectMode->setWordWrap(true);
    ui->label_selectMode->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ui->btn_conBack->hide();

    MainController *controller = MainController::getInstance();
    // KeepEmptyParts keeps empty entries: a list such as "A,,B" gives three items in both combo
    // boxes, the middle one empty.
    const QStringList models =
        controller->getDeviceVersionList().split(QLatin1Char(','), Qt::KeepEmptyParts);
    ui->comboBox_deviceType_ap->addItems(models);
    ui->comboBox_deviceType->addItems(models);

    // Any switch of sub-page, including the ones the buttons make, updates the back button.
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this,
            &Page_DeviceConnection::onCurrentChanged);
    connect(controller, &MainController::connectToDeviceEnd, this,
            &Page_DeviceConnection::onConnectEnd);
    connect(controller, &MainController::deviceSearchResult, this,
            &Page_DeviceConnection::onDeviceSearchResult);

    // Only keeps the number of search results; never shown.
    ui->lcdNumber->setDigitCount(2);
    ui->lcdNumber->hide();
}

Page_DeviceConnection::~Page_DeviceConnection()
{
    delete ui;
    delete mDialog;
}

void Page_DeviceConnection::setParentWindow(QWidget *window)
{
    mParentWindow = window;
}

void Page_DeviceConnection::onCurrentChanged()
{
    ui->btn_conBack->setVisible(ui->stackedWidget->currentIndex() != ModeSelectionPage);
}

void Page_DeviceConnection::onDeviceSearchResult(QString deviceName)
{
    qDebug() << "Page_DeviceConnection::onDeviceSearchResult";
    QComboBox *results = ui->comboBox_searchResult;
    // The name as the device sent it is the item's data, what connecting
    // asks for; the text shows its control characters escaped.
    if (!deviceName.isEmpty() && results->findData(deviceName, Qt::UserRole,
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        // The duplicate check above compares this data, not the escaped text, so two names that
        // display alike but differ in raw characters both stay listed.
        results->addItem(DeviceText::visible(deviceName), deviceName);
        // Re-showing makes the box take the new content's size.
        results->hide();
        results->show();
    }
    // Counts the items in the box, so an empty or repeated name leaves the number unchanged.
    ui->lcdNumber->display(results->count());
}

void Page_DeviceConnection::onConnectEnd(int ret)
{
    qDebug() << "Page_DeviceConnection::onConnectEnd" << ret;
    // ret holds a ConnectResult value; any other value only re-enables the connect button below.
    switch (ret) {
    case ConnectResult::Connected:
        emit connectSuccessfully();
        break;
    case ConnectResult::NoAnswer:
    case ConnectResult::ListsUnreadable:
        showDialog(UnconnectMode);
        break;
    case ConnectResult::PasswordRefused:
        showDialog(WrongPasswordMode);
        break;
    case ConnectResult::PasswordNeeded:
        // Unique: a second request before an entry must still yield one attempt.
        connect(mDialog, &Dialog::passwordEntered, this, &Page_DeviceConnection::onPasswordEntered,
                Qt::UniqueConnection);
        showDialog(PasswordInputMode);
        break;
    default:
        break;
    }
    // Re-enabled for every result, since connectToSearchedDevice disables it before asking.
    ui->netBtn_connect->setEnabled(true);
}

void Page_DeviceConnection::onPasswordEntered(QString password)
{
    // The password is captured by value because the held action may run after this slot has
    // returned.
    mHeld.request(QStringLiteral("send password"), [this, password] { sendPassword(password); });
}

void Page_DeviceConnection::sendPassword(const QString &password)
{
    qDebug() << "Page_DeviceConnection::onPasswordEntered";
    // Unhooked before sending, so further entries from the dialog send nothing until another
    // PasswordNeeded answer hooks it again.
    disconnect(mDialog, &Dialog::passwordEntered, this, &Page_DeviceConnection::onPasswordEntered);
    MainController::getInstance()->sendPassword(password);
}

void Page_DeviceConnection::on_btn_normalMode_clicked()
{
    ui->stackedWidget->setCurrentIndex(NormalModePage);
}

void Page_DeviceConnection::on_btn_netMode_clicked()
{
    ui->stackedWidget->setCurrentIndex(NetModePage);
}

void Page_DeviceConnection::on_netBtn_manual_clicked()
{
    ui->stackedWidget->setCurrentIndex(ManualPage);
}

void Page_DeviceConnection::on_btn_conBack_clicked()
{
    ui->stackedWidget->setCurrentIndex(ModeSelectionPage);
}

void Page_DeviceConnection::on_netBtn_manConnect_clicked()
{
    mHeld.request(QStringLiteral("connect to typed address"), [this] { connectToTypedAddress(); });
}

void Page_DeviceConnection::connectToTypedAddress()
{
    MainController::getInstance()->connectToDeviceInNetMode(ui->lineEdit_Ip->displayText(),
                                                            ui->comboBox_deviceType->currentText());
}

void Page_DeviceConnection::on_normalBtn_connect_clicked()
{
    mHeld.request(QStringLiteral("connect in normal mode"), [this] { connectInNormalMode(); });
}

void Page_DeviceConnection::connectInNormalMode()
{
    MainController::getInstance()->connectToDeviceInNormalMode(
        ui->comboBox_deviceType_ap->currentText());
}

void Page_DeviceConnection::on_btn_search_clicked()
{
    mHeld.request(QStringLiteral("search"), [this] { search(); });
}

void Page_DeviceConnection::search()
{
    // The count and the list are emptied before a new search, so names from an earlier search do
    // not mix with the new ones.
    ui->lcdNumber->display(0);
    ui->comboBox_searchResult->clear();
    MainController::getInstance()->searchDevice();
}

void Page_DeviceConnection::on_netBtn_connect_clicked()
{
    mHeld.request(QStringLiteral("connect to searched device"),
                  [this] { connectToSearchedDevice(); });
}

void Page_DeviceConnection::connectToSearchedDevice()
{
    ui->netBtn_connect->setEnabled(false);
    // The data holds the raw name the device sent. When the current item has no data, the shown
    // text is used instead.
    const QVariant name = ui->comboBox_searchResult->currentData();
    MainController::getInstance()->connectToDeviceBySeachedResult(
        name.isValid() ? name.toString() : ui->comboBox_searchResult->currentText());
}

void Page_DeviceConnection::showDialog(DialogMode mode)
{
    qDebug() << "showDialog......";
    // Without a parent window the dialog keeps whatever position it had last.
    if (mParentWindow)
        mDialog->move(dialogPosition(*mParentWindow));
    mDialog->showInMode(mode);
}
