#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "connectresult.h"
#include "dialogposition.h"
#include "maincontroller.h"
#include "mydialog.h"
#include "page_configuration.h"
#include "page_deviceconnection.h"
#include "page_playlist.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {
enum PageIndex
{
    ConnectionPage = 0,
    PlayListPage = 1,
    ConfigurationPage = 2
};
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    ui->page_deviceConnection->setParentWindow(this);
    ui->page_playList->setParentWindow(this);
    ui->page_configuration->setParentWindow(this);

    connect(ui->page_deviceConnection, &Page_DeviceConnection::connectSuccessfully, this,
            &MainWindow::onDeviceConnected);
    connect(ui->stackedWidget_content, &QStackedWidget::currentChanged, this,
            &MainWindow::onCurrentPageChanged);
    connect(MainController::getInstance(), &MainController::connectToDeviceEnd, this,
            &MainWindow::onConnectAttemptEnd);
    // From the first moment of an attempt, not at its end: meanwhile the
    // pages would act on the old device's rows through the new connection.
    connect(MainController::getInstance(), &MainController::connectionAttemptStarted, this,
            &MainWindow::forgetDevice);
    connect(MainController::getInstance(), &MainController::passwordFileProblem, this,
            &MainWindow::showPasswordFileProblem);
    // Reading the file at start-up came before this window could listen.
    QTimer::singleShot(0, this, [this] {
        const QString problem = MainController::getInstance()->passwordFileProblemText();
        if (!problem.isEmpty())
            showPasswordFileProblem(problem);
    });

    setWindowTitle(QStringLiteral("Orvane 1.1.0"));
    ui->widget_menu->setStyleSheet(QStringLiteral("background-color: rgb(48,51,68)"));

    ui->menuBtn_connect->setCheckable(true);
    ui->menuBtn_playList->setCheckable(true);
    ui->menuBtn_configuration->setCheckable(true);
    ui->menuBtn_connect->setChecked(true);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::checkOnly(int page)
{
    ui->menuBtn_connect->setChecked(page == ConnectionPage);
    ui->menuBtn_playList->setChecked(page == PlayListPage);
    ui->menuBtn_configuration->setChecked(page == ConfigurationPage);
}

void MainWindow::onDeviceConnected()
{
    qDebug() << "Tesk: MainWindow::onDeviceConnected";
    forgetDevice();
    ui->page_playList->refresh();
    ui->page_configuration->refreshConfiguration(false);
    ui->stackedWidget_content->setCurrentIndex(PlayListPage);
}

void MainWindow::onConnectAttemptEnd(int ret)
{
    // A failed attempt that got as far as leaving the previous device: what
    // the pages show of it would now reach another device, or none.
    if (ret != ConnectResult::Connected && ret != ConnectResult::NoAddress &&
        ret != ConnectResult::Busy)
        forgetDevice();
}

void MainWindow::forgetDevice()
{
    ui->page_playList->forgetDevice();
    ui->page_configuration->forgetDevice();
}

void MainWindow::onCurrentPageChanged()
{
    const int index = ui->stackedWidget_content->currentIndex();
    if (index == ConnectionPage || index == PlayListPage || index == ConfigurationPage)
        checkOnly(index);
}

void MainWindow::on_menuBtn_connect_clicked()
{
    qDebug() << "MainWindow::on_menuBtn_connect_clicked";
    ui->stackedWidget_content->setCurrentIndex(ConnectionPage);
    checkOnly(ConnectionPage);
}

void MainWindow::on_menuBtn_playList_clicked()
{
    if (MainController::getInstance()->isDeviceConnected()) {
        ui->stackedWidget_content->setCurrentIndex(PlayListPage);
        checkOnly(PlayListPage);
        return;
    }
    ui->menuBtn_playList->setChecked(false);
    popupConfirmDialog();
}

void MainWindow::on_menuBtn_configuration_clicked()
{
    if (MainController::getInstance()->isDeviceConnected()) {
        ui->stackedWidget_content->setCurrentIndex(ConfigurationPage);
        checkOnly(ConfigurationPage);
        return;
    }
    // The button stays checked while the notice is open.
    MyDialog *notice = popupConfirmDialog();
    QPointer<QPushButton> button(ui->menuBtn_configuration);
    connect(notice, &QDialog::finished, this, [button] {
        if (button)
            button->setChecked(false);
    });
}

void MainWindow::showPasswordFileProblem(const QString &problem)
{
    // Not exec(): a password is saved inside the password exchange's wait.
    auto *dialog = new MyDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAsInfoMode(problem);
    dialog->setGeometry(QRect(dialogPosition(*this), QSize(360, 120)));
    dialog->show();
}

// Modal, but shown without exec(): the click may come inside an exchange's
// wait, which a nested event loop would hold until the notice is closed.
MyDialog *MainWindow::popupConfirmDialog()
{
    auto *dialog = new MyDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAsInfoMode(tr("Connect failed, please check the network!"));
    dialog->setGeometry(QRect(dialogPosition(*this), QSize(360, 120)));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    return dialog;
}
