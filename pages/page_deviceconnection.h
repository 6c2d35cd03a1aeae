#pragma once

#include "dialogmode.h"
#include "heldactions.h"

#include <QString>
#include <QWidget>

class Dialog;

namespace Ui {
class Page_DeviceConnection;
}

// First page: leads the user to a connected device (normal mode, search or
// typed address) and asks for the password when the device wants one.
class Page_DeviceConnection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(Page_DeviceConnection)

public:
    explicit Page_DeviceConnection(QWidget *parent = nullptr);
    ~Page_DeviceConnection() override;

    void setParentWindow(QWidget *window);

signals:
    void connectSuccessfully();

private slots:
    void onCurrentChanged();
    void onDeviceSearchResult(QString deviceName);
    void onConnectEnd(int ret);
    void onPasswordEntered(QString password);

    void on_btn_normalMode_clicked();
    void on_btn_netMode_clicked();
    void on_netBtn_manual_clicked();
    void on_btn_conBack_clicked();
    void on_netBtn_manConnect_clicked();
    void on_normalBtn_connect_clicked();
    void on_btn_search_clicked();
    void on_netBtn_connect_clicked();

private:
    // What the page's requests do once the device is free.
    void sendPassword(const QString &password);
    void connectToTypedAddress();
    void connectInNormalMode();
    void search();
    void connectToSearchedDevice();
    void showDialog(DialogMode mode);

    Ui::Page_DeviceConnection *ui = nullptr;
    Dialog *mDialog = nullptr;
    QWidget *mParentWindow = nullptr;
    HeldActions mHeld;
};
