/*
 * Settings page for the connected device: refreshConfiguration copies the device's state into the
 * controls, and each user action goes to HeldActions as a request whose body calls MainController
 * once the link is free. Actions that ask first run a modal MyDialog, note connectionSerial before
 * it and go on only if stillSameDevice finds no new connection since then. Brightness is sent only
 * after the slider rests, with at most one request queued at a time. forgetDevice clears what was
 * typed and disables the page until the next refreshConfiguration enables it again.
 */
#include "page_configuration.h"
#include "ui_page_configuration.h"

#include "clickeditem.h"
#include "cloudaddr.h"
#include "configurationcaptions.h"
#include "controllerresult.h"
#include "devicetext.h"
#include "dialogposition.h"
#include "hotspotmode.h"
#include "maincontroller.h"
#include "mydialog.h"
#include "servertype.h"
#include "wheelguard.h"
#include "workingmode.h"

#include <QDebug>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTime>

namespace {

// The slider must stay still this long before its level is sent.
constexpr int kLightRestMs = 1000;
// Hotspot keys are exactly this many digits: the field takes no more, and Confirm needs this many.
constexpr int kHotspotKeyLength = 8;
// One format shows the times and also writes and parses them for the device, e.g. "07:30:00".
const QString kTimeFormat = QStringLiteral("hh:mm:ss");

} // namespace

// Dialogs are placed by mParentWindow, the parent until setParentWindow changes it; a null window
// leaves them unmoved.
Page_Configuration::Page_Configuration(QWidget *parent)
    : QWidget(parent), ui(new Ui::Page_Configuration), mParentWindow(parent), mHeld(this)
{
    ui->setupUi(this);
    // A plain QWidget subclass paints no style-sheet background by itself.
    setAttribute(Qt::WA_StyledBackground);

    ui->scrollArea->setFrameShape(QFrame::NoFrame);
    for (QFrame *panel : {ui->frame_version, ui->frame_light, ui->frame_switch, ui->frame_autoTime,
                          ui->frame_angle, ui->frame_setSTA, ui->frame_setAP, ui->frame_4g})
        panel->setFrameShape(QFrame::NoFrame);

    ui->btn_hospotConfirm->setEnabled(false);
    ui->lineEdit_hotspotKey->setMaxLength(kHotspotKeyLength);
    // Digits only: an integer validator would also pass a sign and group
    // separators ("+1234567", "12,345,6"), which no key may hold.
    ui->lineEdit_hotspotKey->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,8}")), ui->lineEdit_hotspotKey));

    // Shown by refreshConfiguration only for a 4G device.
    ui->frame_4g->hide();

    ui->timeEdit_startTime->setDisplayFormat(kTimeFormat);
    ui->timeEdit_stopTime->setDisplayFormat(kTimeFormat);
    // Save appears only when a time is edited while the clock is on.
    ui->btn_save->hide();

    // Editable, so a network not in the list can be typed.
    ui->comboBox_wifi->setEditable(true);

    ui->comboBox_cloud->addItems(cloudAddr);

    connect(ui->timeEdit_startTime, &QTimeEdit::userTimeChanged, this,
            &Page_Configuration::onTimeEditChanged);
    connect(ui->timeEdit_stopTime, &QTimeEdit::userTimeChanged, this,
            &Page_Configuration::onTimeEditChanged);
    // Precise, so that "at rest for one second" means a full second.
    mLightTimer.setTimerType(Qt::PreciseTimer);
    // The timer repeats, so adjustLightValueLater stops it first.
    connect(&mLightTimer, &QTimer::timeout, this, &Page_Configuration::adjustLightValueLater);

    ui->lineEdit_wifiPswd->setEchoMode(QLineEdit::Password);
    ui->lineEdit_hotspotKey->setEchoMode(QLineEdit::Password);

    // Only a change of the user's may go out for an angle held at its limit.
    connect(ui->spinBox_angle, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { mAngleHeld = false; });
    WheelGuard::guardControlsOf(ui->scrollArea);
}

Page_Configuration::~Page_Configuration()
{
    delete ui;
}

void Page_Configuration::setParentWindow(QWidget *window)
{
    mParentWindow = window;
}

// Re-enables what forgetDevice disabled, then sets every control from one state read, with refresh
// passed on to getDeviceStateInfo. setChecked emits no clicked signal, so the check boxes send
// nothing back.
void Page_Configuration::refreshConfiguration(bool refresh)
{
    MainController *controller = MainController::getInstance();
    ui->scrollArea->setEnabled(true);
    ui->btn_refresh->setEnabled(true);
    DeviceText::show(ui->label_deviceName, controller->getConnectedDeviceName());

    const DeviceStateInfo info = *controller->getDeviceStateInfo(refresh);

    DeviceText::show(ui->label_coreVer,
                     ConfigurationCaptions::coreVersion + DeviceText::isolated(info.coreVersion));
    DeviceText::show(ui->label_boardVer, ConfigurationCaptions::baseBoardVersion +
                                             DeviceText::isolated(info.baseBoardVersion));
    DeviceText::show(ui->label_fpgaVer,
                     ConfigurationCaptions::fpgaVersion + DeviceText::isolated(info.fpgaVersion));
    // Divided by 1048576 and rounded down: 3,145,728 shows as "3M".
    ui->label_sdCard->setText(ConfigurationCaptions::sdCardRemaining +
                              QString::number(info.sdRemainCapacity / 1048576) + QLatin1Char('M'));

    // The device's own level goes back as the slider comes to rest; one it
    // cannot show is shown at the nearest end and never sent unasked.
    QSlider *slider = ui->slider_lightAdjust;
    // In range, setValue restarts the rest timer through valueChanged, so the device's own level
    // goes back after a second. Out of range, any pending send is cancelled and the blocked slider
    // clamps the level to its nearest end without a signal.
    if (info.lightValue >= slider->minimum() && info.lightValue <= slider->maximum()) {
        slider->setValue(info.lightValue);
    } else {
        cancelLightSend();
        const QSignalBlocker quiet(slider);
        slider->setValue(info.lightValue);
    }

    ui->frame_4g->setVisible(controller->is4gDevice());
    DeviceText::show(ui->label_hotspotName, controller->getConnectedDeviceName());

    ui->checkBox_autoStart->setChecked(info.autoStartSwitch != 0);
    ui->checkBox_breathLight->setChecked(info.breathLightSwitch != 0);
    ui->checkBox_timeEdit->setChecked(info.clockSwitch != 0);
    ui->checkBox_hotspot->setChecked(info.hotspotState == HotspotMode::On);
    ui->checkBox_mobileData->setChecked(info.mobileDataSwitch);

    // A time that does not parse in kTimeFormat leaves its edit as it was.
    const QTime start = QTime::fromString(info.clockStartTime, kTimeFormat);
    if (start.isValid())
        ui->timeEdit_startTime->setTime(start);
    const QTime stop = QTime::fromString(info.clockStopTime, kTimeFormat);
    if (stop.isValid())
        ui->timeEdit_stopTime->setTime(stop);
    ui->btn_save->hide();

    // setValue fires valueChanged, whose handler clears mAngleHeld, so the flag is set after it.
    // An angle outside the box's range shows clamped and is held, and sendAngle skips it until the
    // user changes the value.
    ui->spinBox_angle->setValue(info.angle);
    mAngleHeld =
        info.angle < ui->spinBox_angle->minimum() || info.angle > ui->spinBox_angle->maximum();
}

void Page_Configuration::forgetDevice()
{
    // What the user typed or chose for the previous device is not for the next.
    cancelLightSend();
    ui->comboBox_wifi->clearEditText();
    ui->lineEdit_wifiPswd->clear();
    ui->lineEdit_hotspotKey->clear();
    ui->btn_hospotConfirm->setEnabled(false);
    // Back to the first cloud address.
    ui->comboBox_cloud->setCurrentIndex(0);
    ui->timeEdit_startTime->setTime(QTime(0, 0));
    ui->timeEdit_stopTime->setTime(QTime(0, 0));
    ui->btn_save->hide();
    // The switches and values shown are the device's before: none of them
    // may be acted on until the next device's are read.
    ui->scrollArea->setEnabled(false);
    ui->btn_refresh->setEnabled(false);
}

bool Page_Configuration::stillSameDevice(quint64 serial)
{
    // The serial is taken before a modal dialog; a different one now means the device was replaced
    // while the user answered, so the action is dropped and the user is told.
    if (MainController::getInstance()->connectionSerial() == serial)
        return true;
    qDebug() << "another connection was started meanwhile, nothing done";
    ClickedItem::reportGone(tr("The device"), mParentWindow);
    return false;
}

void Page_Configuration::cancelLightSend()
{
    // A brightness request already queued finds the flag cleared and sends nothing.
    mLightTimer.stop();
    mLightSendQueued = false;
}

void Page_Configuration::on_btn_refresh_clicked()
{
    mHeld.request(QStringLiteral("refresh settings"), [this] { readSettings(); });
}

void Page_Configuration::readSettings()
{
    qDebug() << "Page_Configuration::on_btn_refresh_clicked";
    refreshConfiguration(true);
}

void Page_Configuration::on_slider_lightAdjust_valueChanged(int value)
{
    qDebug().nospace() << "slider value changed: " << value;
    // Each change restarts the rest timer, so moves at 0, 300 and 600 ms send once, at 1600 ms,
    // with the last value.
    mPendingLightValue = value;
    mLightTimer.start(kLightRestMs);
}

void Page_Configuration::adjustLightValueLater()
{
    mLightTimer.stop();
    // The timer may fire while another exchange collects its answer: the
    // value then goes out right after it, once, as the latest value.
    if (mLightSendQueued)
        return;
    mLightSendQueued = true;
    // The body reads mPendingLightValue when it runs, not when it is queued, so changes made while
    // it waits still go out in this one send.
    mHeld.request(QStringLiteral("brightness"), [this] {
        if (!mLightSendQueued)
            return; // cancelled, or sent by an earlier call
        mLightSendQueued = false;
        MainController::getInstance()->adjustLightValue(char(mPendingLightValue));
    });
}

void Page_Configuration::on_checkBox_autoStart_clicked(bool checked)
{
    // The clicked state is captured now and sent as clicked, whatever the box shows meanwhile.
    mHeld.request(QStringLiteral("auto start"), ui->checkBox_autoStart, checked,
                  [this, checked] { sendAutoStart(checked); });
}

void Page_Configuration::sendAutoStart(bool checked)
{
    MainController::getInstance()->setAutoStartSwitch(checked);
}

void Page_Configuration::on_checkBox_breathLight_clicked(bool checked)
{
    mHeld.request(QStringLiteral("breathing light"), ui->checkBox_breathLight, checked,
                  [this, checked] { sendBreathLight(checked); });
}

void Page_Configuration::sendBreathLight(bool checked)
{
    MainController::getInstance()->setBreathLightSwitch(checked);
}

void Page_Configuration::on_checkBox_timeEdit_clicked(bool checked)
{
    mHeld.request(QStringLiteral("clock"), ui->checkBox_timeEdit, checked,
                  [this, checked] { sendClockSwitch(checked); });
}

void Page_Configuration::sendClockSwitch(bool checked)
{
    // Turning the clock on sends the times shown; turning it off sends empty times and hides Save.
    if (checked) {
        sendClockTimes();
        return;
    }
    MainController::getInstance()->setClockTime(false, QString(), QString());
    ui->btn_save->hide();
}

void Page_Configuration::onTimeEditChanged()
{
    qDebug() << "Page_Configuration::onTimeEditChanged";
    // Edits made while the clock is off show no Save; they go out when the clock is next turned
    // on.
    if (ui->checkBox_timeEdit->isChecked())
        ui->btn_save->show();
}

void Page_Configuration::on_btn_save_clicked()
{
    mHeld.request(QStringLiteral("save clock times"), [this] { saveClockTimes(); });
}

void Page_Configuration::saveClockTimes()
{
    sendClockTimes();
    ui->btn_save->hide();
}

void Page_Configuration::sendClockTimes()
{
    MainController::getInstance()->setClockTime(
        true, ui->timeEdit_startTime->time().toString(kTimeFormat),
        ui->timeEdit_stopTime->time().toString(kTimeFormat));
}

void Page_Configuration::on_spinBox_angle_editingFinished()
{
    // QSpinBox emits editingFinished on Return and on losing focus, so leaving the box queues a
    // send even when the value is unchanged.
    mHeld.request(QStringLiteral("angle"), [this] { sendAngle(); });
}

void Page_Configuration::sendAngle()
{
    qDebug() << "spinBox_angle editing finished";
    // An out-of-range device angle stays unsent until the user changes the box.
    if (mAngleHeld)
        return;
    MainController::getInstance()->adjustAngleValue(ui->spinBox_angle->value());
}

void Page_Configuration::on_btn_conn_clicked()
{
    mHeld.request(QStringLiteral("station mode"), [this] { joinNetwork(); });
}

void Page_Configuration::joinNetwork()
{
    const ServerType server = ServerType(ui->comboBox_cloud->currentIndex());
    const quint64 serial = MainController::getInstance()->connectionSerial();
    // stillSameDevice runs only after a confirmation, and the network name and password are read
    // after the dialog closes.
    if (!confirm(tr("Please confirm the password is correct."), QSize(350, 120)) ||
        !stillSameDevice(serial))
        return;
    const int ret = MainController::getInstance()->setDeviceSTAMode(
        ui->comboBox_wifi->currentText(), ui->lineEdit_wifiPswd->text(), server);
    // Only success is announced; any other result ends silently here.
    if (ret == ControllerResult::Ok)
        inform(tr("Connected successfully!"), QSize(350, 120));
}

void Page_Configuration::on_btn_discon_clicked()
{
    mHeld.request(QStringLiteral("back to normal mode"), [this] { leaveNetwork(); });
}

void Page_Configuration::leaveNetwork()
{
    qDebug() << "Page_Configuration::on_btn_discon_clicked";
    MyDialog dialog;
    dialog.setAsConfirmMode(tr("Confirm?"));
    dialog.setLabelMinHorizontaSie(260, 0);
    const quint64 serial = MainController::getInstance()->connectionSerial();
    if (!runDialog(dialog, QSize(300, 120)) || !stillSameDevice(serial))
        return;
    if (MainController::getInstance()->setDeviceAPMode() == ControllerResult::Ok)
        inform(tr("Switched to normal mode successfully!"), QSize(350, 120), 300);
}

void Page_Configuration::on_checkBox_hotspot_clicked(bool checked)
{
    mHeld.request(QStringLiteral("hotspot"), ui->checkBox_hotspot, checked,
                  [this, checked] { switchHotspot(checked); });
}

void Page_Configuration::switchHotspot(bool checked)
{
    MainController *controller = MainController::getInstance();
    const quint64 serial = controller->connectionSerial();
    // The box ends up showing the outcome: checked only if the user confirmed, the device is the
    // same and the controller returned Ok.
    if (checked) {
        const bool on =
            confirm(tr("Device will be in normal mode,confirm to open it?"), QSize(350, 150)) &&
            stillSameDevice(serial) &&
            controller->setHotspot(HotspotMode::On) == ControllerResult::Ok;
        ui->checkBox_hotspot->setChecked(on);
        return;
    }
    // An invalid QSize keeps the dialog's own size; cancelling, a new device or a failed call
    // leaves the box checked.
    const bool off = confirm(tr("The device will be Unconnectable.Long press button AP/STA for 3 "
                                "seconds can reopen hotspot.Are you sure to close hotspot?"),
                             QSize()) &&
                     stillSameDevice(serial) &&
                     controller->setHotspot(HotspotMode::Off) == ControllerResult::Ok;
    ui->checkBox_hotspot->setChecked(!off);
}

void Page_Configuration::on_checkBox_mobileData_clicked(bool checked)
{
    mHeld.request(QStringLiteral("mobile data"), ui->checkBox_mobileData, checked,
                  [this, checked] { switchMobileData(checked); });
}

void Page_Configuration::switchMobileData(bool checked)
{
    MainController *controller = MainController::getInstance();
    if (checked) {
        // Turning data on asks nothing; a failure unchecks the box again.
        if (controller->setMobileData(true) != ControllerResult::Ok)
            ui->checkBox_mobileData->setChecked(false);
        return;
    }
    // In normal working mode data cannot be turned off: the box is checked again and the user is
    // told.
    if (controller->deviceWorkingMode() == WorkingMode::Normal) {
        qDebug() << "Device is in normal mode, cannot close 4g";
        ui->checkBox_mobileData->setChecked(true);
        inform(tr("Device is in normal mode, cannot close 4g"), QSize(350, 120));
        return;
    }
    qDebug() << "Device is in net mode, device may disconnect to cloud.";
    const quint64 serial = controller->connectionSerial();
    const bool off = confirm(tr("After close 4g,may not be able to control the device "
                                "remotely,confirm to close it?"),
                             QSize(350, 150)) &&
                     stillSameDevice(serial) &&
                     controller->setMobileData(false) == ControllerResult::Ok;
    if (!off)
        ui->checkBox_mobileData->setChecked(true);
}

void Page_Configuration::on_lineEdit_hotspotKey_textEdited(QString text)
{
    // textEdited comes only from typing; with the validator and length limit, the button is
    // enabled at exactly 8 digits.
    ui->btn_hospotConfirm->setEnabled(text.size() >= kHotspotKeyLength);
}

void Page_Configuration::on_btn_hospotConfirm_clicked()
{
    mHeld.request(QStringLiteral("hotspot key"), [this] { sendHotspotKey(); });
}

void Page_Configuration::sendHotspotKey()
{
    const QString key = ui->lineEdit_hotspotKey->text();
    // Checked again because the request may run after the field was cleared, e.g. by forgetDevice.
    if (key.size() < kHotspotKeyLength) {
        qDebug() << "too short hotspot key...";
        return;
    }
    MyDialog dialog;
    dialog.setAsConfirmMode(QStringLiteral(
        "After changed the key,please use the new key to connect device.While use the default key "
        "to connect cloud.If you want to reset the key,please press the AP/STA button behind the "
        "device for 6 seconds.Are you confirm to change the key?"));
    dialog.setLabelMinHorizontaSie(310, 160);
    const quint64 serial = MainController::getInstance()->connectionSerial();
    // The key sent is the one read before the dialog.
    if (runDialog(dialog, QSize(360, 210)) && stillSameDevice(serial))
        MainController::getInstance()->setHotspotKey(key);
}

bool Page_Configuration::runDialog(MyDialog &dialog, const QSize &size)
{
    // An invalid size keeps the dialog's geometry; the result is true only for Accepted.
    if (size.isValid())
        dialog.setGeometry(QRect(QPoint(0, 0), size));
    if (mParentWindow)
        dialog.move(dialogPosition(*mParentWindow));
    return dialog.exec() == QDialog::Accepted;
}

bool Page_Configuration::confirm(const QString &text, const QSize &size)
{
    MyDialog dialog;
    dialog.setAsConfirmMode(text);
    return runDialog(dialog, size);
}

void Page_Configuration::inform(const QString &text, const QSize &size, int labelMinWidth)
{
    MyDialog dialog;
    dialog.setAsInfoMode(text);
    // A negative width leaves the label's minimum as MyDialog set it.
    if (labelMinWidth >= 0)
        dialog.setLabelMinHorizontaSie(labelMinWidth, 0);
    runDialog(dialog, size);
}
