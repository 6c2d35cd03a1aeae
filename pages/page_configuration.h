#pragma once

#include "heldactions.h"

#include <QString>
#include <QTimer>
#include <QWidget>

class MyDialog;

namespace Ui {
class Page_Configuration;
}

// Third page: the connected device's versions, free SD space and settings;
// every change the user makes goes to the device through the controller.
class Page_Configuration final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(Page_Configuration)

public:
    explicit Page_Configuration(QWidget *parent = nullptr);
    ~Page_Configuration() override;

    void setParentWindow(QWidget *window);
    void refreshConfiguration(bool refresh);
    // Clears what was typed or pending for the device connected before.
    void forgetDevice();

private slots:
    void on_btn_refresh_clicked();
    void on_slider_lightAdjust_valueChanged(int value);
    void adjustLightValueLater();
    void on_checkBox_autoStart_clicked(bool checked);
    void on_checkBox_breathLight_clicked(bool checked);
    void on_checkBox_timeEdit_clicked(bool checked);
    void onTimeEditChanged();
    void on_btn_save_clicked();
    void on_spinBox_angle_editingFinished();
    void on_btn_conn_clicked();
    void on_btn_discon_clicked();
    void on_checkBox_hotspot_clicked(bool checked);
    void on_checkBox_mobileData_clicked(bool checked);
    void on_lineEdit_hotspotKey_textEdited(QString text);
    void on_btn_hospotConfirm_clicked();

private:
    // Places a prepared dialog on the parent window and runs it; true for
    // the user's yes.
    bool runDialog(MyDialog &dialog, const QSize &size = QSize());
    bool confirm(const QString &text, const QSize &size);
    void inform(const QString &text, const QSize &size, int labelMinWidth = -1);
    // What the page's requests do once the device is free.
    void readSettings();
    void sendAutoStart(bool checked);
    void sendBreathLight(bool checked);
    void sendClockSwitch(bool checked);
    void saveClockTimes();
    void sendAngle();
    void joinNetwork();
    void leaveNetwork();
    void switchHotspot(bool checked);
    void switchMobileData(bool checked);
    void sendHotspotKey();

    void sendClockTimes();
    void cancelLightSend();
    // False, after telling the user, when a connection attempt started since
    // `serial` was read: an answer given for the device before acts on nothing.
    bool stillSameDevice(quint64 serial);

    Ui::Page_Configuration *ui = nullptr;
    QTimer mLightTimer;
    QWidget *mParentWindow = nullptr;
    int mPendingLightValue = 0;
    bool mLightSendQueued = false;
    // The angle shown is the nearest to a device value out of range.
    bool mAngleHeld = false;
    HeldActions mHeld;
};
