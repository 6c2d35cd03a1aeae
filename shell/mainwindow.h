/*
 * MainWindow owns the generated form and switches its three stacked pages from the menu. It opens
 * the playlist and configuration pages only while a device is connected, and it clears both pages'
 * device data when an attempt starts or fails.
 */
#pragma once

#include <QMainWindow>

class MyDialog;

namespace Ui {
class MainWindow;
}

// The one top-level window: a menu column beside the three stacked pages.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY(MainWindow)

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private slots:
    void onDeviceConnected();
    void onConnectAttemptEnd(int ret);
    void onCurrentPageChanged();
    void on_menuBtn_connect_clicked();
    void on_menuBtn_playList_clicked();
    void on_menuBtn_configuration_clicked();
    void showPasswordFileProblem(const QString &problem);

private:
    MyDialog *popupConfirmDialog();
    void checkOnly(int page);
    void forgetDevice();

    // Created in the constructor and deleted in the destructor.
    Ui::MainWindow *ui = nullptr;
};
