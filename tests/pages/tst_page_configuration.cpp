/*
 * Tests the configuration page against two fake devices on the network, one per working mode, both
 * answering from one shared SettingsDevice whose state record each test sets before it connects or
 * refreshes. Each test connects through the MainController singleton. It then builds a Window
 * holding the page, drives widgets by object name through runStep, and answers modal dialogs
 * through DialogScript. Frames the device received after a recorded index are compared with
 * expected frames, where '?' matches any byte. The tests then read widget states back through
 * checkState. init picks the link timings per test, and only the exchange test gets the link's
 * real answer window.
 */
#include "connectresult.h"
#include "controllerresult.h"
#include "linktimings.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "mydialog.h"
#include "page_configuration.h"
#include "workingmode.h"

#include "debuglines.h"
#include "devicebytes.h"
#include "devicetestsupport.h"
#include "dialogscript.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "pagetest.h"
#include "settingsdevice.h"
#include "widgettest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionSlider>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Data rows carry the mode as an int; it is compared with deviceWorkingMode() and picks the fake
// device through device(mode).
constexpr int kNormalMode = WorkingMode::Normal;
constexpr int kNetMode = WorkingMode::Net;
// The normal-mode fake device listens at this address and the net-mode one at kNetAddress;
// connectDevice passes only the net address explicitly.
const QString kNormalAddress = QStringLiteral("192.168.43.1"); // 57M models' own hotspot
const QString kNetAddress = QStringLiteral("192.168.2.1");
// In net mode the first connect result must be PasswordNeeded, and connectDevice then sends these
// bytes as Latin-1 text.
const QByteArray kNetPassword = "Pass1234";
// This and kHotspotKey are typed in userActions rows and must then appear in no captured debug
// line.
const QString kWifiPassword = QStringLiteral("wifi-Secr3t");
const QString kHotspotKey = QStringLiteral("73195428");
// Where the dialogs land: the window at 100, 80, 1070 x 650 has its centre
// at (634, 404).
const QRect kWindowGeometry(100, 80, 1070, 650);
// Every expected dialog is described at this one position, whatever its size. QRect's right edge
// is 100 + 1070 - 1 = 1169 and its bottom is 729, so center() gives (634, 404).
const QPoint kDialogPos(434, 354);

using DeviceBytes::frame;

using DeviceBytes::bytes;

// userActions checks that this request is the last frame the device got after the Refresh click,
// before any row's steps run.
const QByteArray kStateRequest = frame(0x0A, bytes({0, 0}));

// userActions takes everything before the first '|' of this description as the answer DialogScript
// gives, so the answer leads the string.
QString dialogSeen(const QString &answer, const QSize &size, const QString &text)
{
    return DialogScript::describe(answer, size, kDialogPos, text);
}

// Rows whose dialog keeps its default size expect exactly the size of a freshly built MyDialog.
QSize freshDialogSize()
{
    MyDialog d;
    return d.size();
}

// A frame as expected, where '?' stands for any byte (the computer's clock).
bool frameMatches(const QByteArray &expected, const QByteArray &actual)
{
    // A length mismatch fails at once, so wildcards can stand only for bytes that are present.
    if (expected.size() != actual.size())
        return false;
    // Each position must be a '?' in the expected frame or equal to the actual byte; a literal '?'
    // in the actual frame matches too.
    for (int i = 0; i < expected.size(); ++i)
        if (expected.at(i) != '?' && expected.at(i) != actual.at(i))
            return false;
    return true;
}

// Payload: 19, the two time lengths, then 19 wildcard bytes for the clock, then both times. For
// "08:00:00" and "20:00:00" that is 3 + 19 + 16 = 38 bytes; userActions reads the 19 clock bytes
// at offset 7 of the whole frame.
QByteArray clockOnFrame(const QByteArray &start, const QByteArray &stop)
{
    return frame(0x0D, bytes({19, start.size(), stop.size()}) + QByteArray(19, '?') + start + stop);
}

using DeviceBytes::hexList;

// The slider's handle centre at `value`, in the slider's coordinates.
QPoint handleCentre(QSlider *slider, int value)
{
    // Fills the option as the slider itself would for painting, but with the position set to
    // `value`, so the style reports where the handle would sit without moving the slider.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    // No sub-control is active or hovered; only the handle rectangle is asked for below.
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = slider->orientation();
    opt.maximum = slider->maximum();
    opt.minimum = slider->minimum();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.upsideDown = slider->invertedAppearance();
    opt.direction = slider->layoutDirection();
    // Both position and value are `value`, so the handle is placed as if the slider rested there.
    opt.sliderPosition = value;
    opt.sliderValue = value;
    opt.singleStep = slider->singleStep();
    opt.pageStep = slider->pageStep();
    // The centre is in slider coordinates; brightnessDrag maps it to the window before sending
    // mouse events.
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider)
        .center();
}

} // namespace

// Fixture owning the answer source and both fake devices for the whole run; initTestCase wires
// them and starts listening once.
class TestPageConfiguration : public QObject
{
    Q_OBJECT

private:
    // The controller is one shared instance, so connection state carries over between tests; every
    // test that needs a device connects it itself.
    MainController *controller() { return MainController::getInstance(); }

    // Connects the controller to the 4G device in that mode; the result.
    int connectDevice(int mode, const SettingsState &state)
    {
        // The record is set first because the device answers the state request made while
        // connecting from it.
        mAnswers.setRecord(state.record());
        // The spy exists before the connect call, so a result emitted during that call is still
        // caught.
        QSignalSpy end(controller(), &MainController::connectToDeviceEnd);
        if (mode == kNormalMode) {
            controller()->connectToDeviceInNormalMode(QStringLiteral("57M_4G"));
        } else {
            controller()->connectToDeviceInNetMode(kNetAddress, QStringLiteral("57M_4G"));
            // The net-mode handshake must first report PasswordNeeded within 8 s; a timeout or any
            // other result returns -1 without sending the password.
            if (!end.wait(8000) || end.last().at(0).toInt() != ConnectResult::PasswordNeeded)
                return -1;
            // The result after the password arrives as a further emission of the same signal.
            controller()->sendPassword(QString::fromLatin1(kNetPassword));
        }
        // Normal mode may already have emitted during the connect call. Only when nothing came
        // yet, or the last result is still PasswordNeeded, does this wait up to 8 s more.
        if (end.isEmpty() || end.last().at(0).toInt() == ConnectResult::PasswordNeeded)
            end.wait(8000);
        // -1 when no result ever arrived; otherwise the latest result code wins.
        return end.isEmpty() ? -1 : end.last().at(0).toInt();
    }

    FakeDevice &device(int mode) { return mode == kNormalMode ? mNormalDevice : mNetDevice; }

    // Connects in normal mode to a device whose brightness is `light`; the result.
    int connectWithLight(int light)
    {
        // Every other field keeps SettingsState's defaults.
        SettingsState state;
        state.light = light;
        return connectDevice(kNormalMode, state);
    }

    // Nothing but the brightness `level` reaches the normal-mode device after
    // its first `start` frames, and no sooner than a second after `since`.
    void expectLevelSentLater(int start, int level, qint64 since)
    {
        // Waits up to 5 s until the device holds at least one frame past `start`.
        QVERIFY(mNormalDevice.waitForFrames(start + 1, 5000));
        // Exactly one frame may follow, the level frame; an intermediate level or any other
        // request fails here.
        QCOMPARE(mNormalDevice.frames().mid(start),
                 QList<QByteArray>{frame(0x03, bytes({0, level}))});
        // frameTimes and `since` both come from FakeDevice's clock, so the difference is the real
        // delay; e.g. 1012 passes and 940 fails.
        const qint64 waited = mNormalDevice.frameTimes().at(start) - since;
        QVERIFY2(waited >= 1000, qPrintable(QString::number(waited)));
    }

    // Brings the widget into the scroll area's view and clicks its middle.
    void click(Page_Configuration *page, QWidget *widget)
    {
        // The page scrolls its content, so the widget is first scrolled into view; clicking a
        // widget outside the viewport would miss.
        child<QScrollArea>(page, "scrollArea")->ensureWidgetVisible(widget);
        QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // One user step: "click NAME", "type NAME TEXT" or "key NAME KEY".
    void runStep(Page_Configuration *page, const QString &step)
    {
        // Steps split on single spaces, so a typed TEXT cannot hold a space. "type comboBox_wifi
        // home-net" gives verb, name and text; a missing third part reads as empty through
        // value(2).
        const QStringList parts = step.split(QLatin1Char(' '));
        QVERIFY2(parts.size() >= 2, qPrintable(step));
        // findChild searches the whole subtree by object name, so a step needs no path.
        auto *widget = page->findChild<QWidget *>(parts.at(1));
        QVERIFY2(widget, qPrintable(step));
        const QString verb = parts.at(0);
        if (verb == QLatin1String("click")) {
            click(page, widget);
        } else if (verb == QLatin1String("type")) {
            QWidget *target = widget;
            // An editable combo takes keystrokes in its line edit; typing into the combo widget
            // itself would not edit its text.
            if (auto *combo = qobject_cast<QComboBox *>(widget))
                target = combo->lineEdit();
            QTest::keyClicks(target, parts.value(2));
        } else if (verb == QLatin1String("key")) {
            // Only these four key names are known; any other fails the step.
            const QString key = parts.value(2);
            if (key == QLatin1String("Up"))
                QTest::keyClick(widget, Qt::Key_Up);
            else if (key == QLatin1String("Down"))
                QTest::keyClick(widget, Qt::Key_Down);
            else if (key == QLatin1String("Return"))
                QTest::keyClick(widget, Qt::Key_Return);
            else if (key == QLatin1String("SelectAll"))
                QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
            else
                QFAIL(qPrintable(step));
        } else {
            // An unknown verb fails the test and returns from runStep only; userActions checks
            // currentTestFailed after each step.
            QFAIL(qPrintable(step));
        }
    }

    // "NAME=checked|unchecked|shown|hidden|enabled|disabled|text:TEXT".
    void checkState(Page_Configuration *page, const QString &expectation)
    {
        // The name ends at the first '=' and the wanted state is all the rest, so a "text:" value
        // may itself contain '='.
        const QString name = expectation.section(QLatin1Char('='), 0, 0);
        const QString want = expectation.section(QLatin1Char('='), 1);
        auto *widget = page->findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(expectation));
        QString actual;
        // The actual state is rendered in the same words as the expectation, so one QCOMPARE shows
        // name and both states on failure. An unknown word leaves `actual` empty and always fails.
        if (want == QLatin1String("checked") || want == QLatin1String("unchecked"))
            actual = qobject_cast<QCheckBox *>(widget)->isChecked() ? "checked" : "unchecked";
        else if (want == QLatin1String("shown") || want == QLatin1String("hidden"))
            actual = widget->isHidden() ? "hidden" : "shown";
        else if (want == QLatin1String("enabled") || want == QLatin1String("disabled"))
            actual = widget->isEnabled() ? "enabled" : "disabled";
        else if (want.startsWith(QLatin1String("text:")))
            actual = QStringLiteral("text:") + qobject_cast<QLineEdit *>(widget)->text();
        // "shown" means not explicitly hidden (isHidden), so a widget scrolled out of view or in
        // an unexposed window still counts as shown.
        QCOMPARE(name + QLatin1Char('=') + actual, expectation);
    }

    // A window at a known place holding the page, the way the main window
    // holds it.
    struct Window
    {
        // Declared before `page`, so the window exists when the page is parented to it and deletes
        // the page with itself.
        QWidget window;
        Page_Configuration *page = nullptr;
        Window()
        {
            // With zero margins the page fills the window exactly, as in the main window.
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            page = new Page_Configuration(&window);
            layout->addWidget(page);
            page->setParentWindow(&window);
            // The fixed geometry is what makes kDialogPos the expected dialog position.
            window.setGeometry(kWindowGeometry);
            window.show();
        }
    };

private slots:
    void initTestCase()
    {
        // Removes a password.txt in the working directory, so no file left from an earlier run is
        // present when tests connect.
        QFile::remove(QStringLiteral("password.txt"));
        // Both devices answer control requests from the one mAnswers, so setRecord changes what
        // either device reports.
        mNormalDevice.setControlResponder(mAnswers.responder());
        mNetDevice.setControlResponder(mAnswers.responder(), QByteArray("1"));
        // Listening must succeed before any test connects, or every connect would time out.
        QVERIFY(mNormalDevice.listen());
        QVERIFY(mNetDevice.listen());
    }

    // Only a refresh whose answer arrives in pieces needs the link's real
    // answer window; the rest check what is sent and shown, and run with
    // short waits.
    void init()
    {
        // The test is chosen by function name, so renaming brightnessTimerDuringExchange silently
        // gives it the short waits.
        const bool realTimes =
            QTest::currentTestFunction() == QByteArray("brightnessTimerDuringExchange");
        // Every other test waits 1500 ms for a first answer and collects for 50 ms, instead of the
        // link's own constants.
        LinkTimings::setForTests(realTimes ? LinkTimings::kFirstAnswerMs : 1500,
                                 realTimes ? LinkTimings::kCollectWindowMs : 50);
    }

    // A page built without any device keeps its defaults; no refresh has filled it.
    void construction()
    {
        Page_Configuration page;
        QCOMPARE(child<QComboBox>(&page, "comboBox_cloud")->count(), 3);
        QVERIFY(child<QComboBox>(&page, "comboBox_wifi")->isEditable());
        QCOMPARE(child<QComboBox>(&page, "comboBox_wifi")->count(), 0);
        QVERIFY(child<QWidget>(&page, "frame_4g")->isHidden());
        QVERIFY(child<QWidget>(&page, "btn_save")->isHidden());
        QVERIFY(!child<QWidget>(&page, "btn_hospotConfirm")->isEnabled());
        QCOMPARE(child<QLineEdit>(&page, "lineEdit_wifiPswd")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(&page, "lineEdit_hotspotKey")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QTimeEdit>(&page, "timeEdit_startTime")->displayFormat(),
                 QStringLiteral("hh:mm:ss"));
        QCOMPARE(child<QTimeEdit>(&page, "timeEdit_stopTime")->displayFormat(),
                 QStringLiteral("hh:mm:ss"));
        auto *slider = child<QSlider>(&page, "slider_lightAdjust");
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 15);
        auto *angle = child<QSpinBox>(&page, "spinBox_angle");
        QCOMPARE(angle->minimum(), 0);
        QCOMPARE(angle->maximum(), 359);
    }

    // Every panel keeps its room; the fixed controls keep their sizes.
    void formSizes_data()
    {
        // Each row names a child widget and its expected minimum and maximum sizes.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        // QWIDGETSIZE_MAX as a maximum means the panel may grow without limit.
        const int any = QWIDGETSIZE_MAX;
        QTest::newRow("versions") << "frame_version" << QSize(410, 150) << QSize(any, any);
        QTest::newRow("light") << "frame_light" << QSize(410, 150) << QSize(any, any);
        QTest::newRow("switches") << "frame_switch" << QSize(410, 200) << QSize(any, any);
        QTest::newRow("clock") << "frame_autoTime" << QSize(410, 200) << QSize(any, any);
        QTest::newRow("angle") << "frame_angle" << QSize(410, 300) << QSize(any, any);
        QTest::newRow("station") << "frame_setSTA" << QSize(410, 300) << QSize(any, any);
        QTest::newRow("normal mode") << "frame_setAP" << QSize(410, 210) << QSize(any, any);
        QTest::newRow("4G") << "frame_4g" << QSize(410, 210) << QSize(any, any);
        // The fixed controls have equal minimum and maximum, so they cannot resize at all.
        QTest::newRow("refresh") << "btn_refresh" << QSize(80, 30) << QSize(80, 30);
        QTest::newRow("save") << "btn_save" << QSize(70, 30) << QSize(70, 30);
        QTest::newRow("conn") << "btn_conn" << QSize(120, 35) << QSize(120, 35);
        QTest::newRow("discon") << "btn_discon" << QSize(120, 35) << QSize(120, 35);
        QTest::newRow("key confirm") << "btn_hospotConfirm" << QSize(70, 30) << QSize(70, 30);
        QTest::newRow("key") << "lineEdit_hotspotKey" << QSize(200, 40) << QSize(200, 40);
        QTest::newRow("start") << "timeEdit_startTime" << QSize(200, 43) << QSize(200, 43);
        QTest::newRow("angle box") << "spinBox_angle" << QSize(70, 40) << QSize(70, 40);
        QTest::newRow("switch") << "checkBox_autoStart" << QSize(65, 43) << QSize(65, 43);
    }

    void formSizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        Page_Configuration page;
        expectSizeLimits(&page, name, minimum, maximum);
    }

    // The main window fills the page from the record read while connecting.
    void filledFromStateRecord_data()
    {
        // The digits of "checks" follow the check boxes in the order the test reads them: auto
        // start, breathing light, clock, hotspot, mobile data.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("labels"); // core, board, fpga, sd
        QTest::addColumn<QString>("checks");     // autoStart breath clock hotspot mobile
        QTest::addColumn<int>("light");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QString>("times");
        QTest::addColumn<bool>("panel4g");

        // The first row uses the record of a default SettingsState unchanged.
        SettingsState s;
        QTest::newRow("4G model, all off")
            << "57M_4G" << s.record()
            << QStringList{"Core Version: C3.4", "Base Board Version: B1.2", "FPGA Version: F5.6",
                           "SD card remaining capacity: 15258M"}
            << "00010" << 0 << 0 << "08:00:00 20:00:00" << true;

        // Sizes are shown in whole M of 1048576 each, rounded down: 1048575 shows 0M here, and
        // 1048576 shows 1M in the next row.
        s.sd = 1048575;
        // Any nonzero auto start counts as on, since 2 shows '1' in "11101", while hotspot 2 shows
        // '0'.
        s.autoStart = 2;
        s.breath = 1;
        s.clock = 1;
        s.hotspot = 2; // only exactly 1 means on
        s.mobile = 1;
        s.light = 7;
        s.angle = 300;
        s.start = "06:15:30";
        s.stop = "23:59:59";
        s.versions = QByteArray("\x0A\x00\xFF\x01\x00\x00", 6);
        QTest::newRow("4G model, all on, under a megabyte")
            << "57M_4G" << s.record()
            << QStringList{"Core Version: C255.1", "Base Board Version: B10.0",
                           "FPGA Version: F0.0", "SD card remaining capacity: 0M"}
            << "11101" << 7 << 300 << "06:15:30 23:59:59" << true;

        // A fresh state, so only the size and the two unreadable times differ from the defaults.
        SettingsState plain;
        plain.sd = 1048576;
        plain.start = "25:00:00"; // not a time: the edits keep what they had
        plain.stop = "xx";
        // The model name without the 4G suffix leaves frame_4g hidden; the edits keep their
        // initial 00:00:00.
        QTest::newRow("model without 4G")
            << "57M" << plain.record()
            << QStringList{"Core Version: C3.4", "Base Board Version: B1.2", "FPGA Version: F5.6",
                           "SD card remaining capacity: 1M"}
            << "00010" << 0 << 0 << "00:00:00 00:00:00" << false;

        // A top-bit-set size does not parse and counts as nothing free.
        SettingsState huge;
        huge.sd = qint64(0x8000000000000000ULL);
        QTest::newRow("size beyond range")
            << "57M_4G" << huge.record()
            << QStringList{"Core Version: C3.4", "Base Board Version: B1.2", "FPGA Version: F5.6",
                           "SD card remaining capacity: 0M"}
            << "00010" << 0 << 0 << "08:00:00 20:00:00" << true;
    }

    void filledFromStateRecord()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, record);
        QFETCH(QStringList, labels);
        QFETCH(QString, checks);
        QFETCH(int, light);
        QFETCH(int, angle);
        QFETCH(QString, times);
        QFETCH(bool, panel4g);

        // The window refreshes both pages from whatever the device answers while connecting, so
        // the record must be set first.
        mAnswers.setRecord(record);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The page is taken from the main window, not built alone, so its filling goes through the
        // window's own connect handling.
        auto *page = child<Page_Configuration>(&window, "page_configuration");
        // The connection page's own flow: the window refreshes both pages.
        QSignalSpy end(controller(), &MainController::connectToDeviceEnd);
        // Connecting through the controller triggers the window's reaction, just as the connection
        // page would.
        controller()->connectToDeviceInNormalMode(model);
        // Exactly one result within 8 s; a second emission would also fail the comparison.
        QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, 8000);
        QCOMPARE(end.at(0).at(0).toInt(), int(ConnectResult::Connected));
        // Once connected, the window switches its stacked content to index 1.
        QCOMPARE(child<QStackedWidget>(&window, "stackedWidget_content")->currentIndex(), 1);

        QStringList shown;
        for (const char *name :
             {"label_coreVer", "label_boardVer", "label_fpgaVer", "label_sdCard"})
            shown << child<QLabel>(page, name)->text();
        QCOMPARE(shown, labels);
        QString checked;
        for (const char *name : {"checkBox_autoStart", "checkBox_breathLight", "checkBox_timeEdit",
                                 "checkBox_hotspot", "checkBox_mobileData"})
            checked += child<QCheckBox>(page, name)->isChecked() ? '1' : '0';
        QCOMPARE(checked, checks);
        QCOMPARE(child<QSlider>(page, "slider_lightAdjust")->value(), light);
        QCOMPARE(child<QSpinBox>(page, "spinBox_angle")->value(), angle);
        // Both times are joined with one space to match the row's "times" string.
        QCOMPARE(child<QTimeEdit>(page, "timeEdit_startTime")->time().toString("hh:mm:ss") +
                     QLatin1Char(' ') +
                     child<QTimeEdit>(page, "timeEdit_stopTime")->time().toString("hh:mm:ss"),
                 times);
        QCOMPARE(child<QWidget>(page, "frame_4g")->isHidden(), !panel4g);
        // Setting the times on a refresh is no edit of the user's.
        QVERIFY(child<QWidget>(page, "btn_save")->isHidden());
    }

    // What the user does on the page against the exact frames the device
    // receives and what the page shows afterwards.
    void userActions_data()
    {
        // Per row: the working mode, the record the device answers to Refresh, the user steps, the
        // dialogs expected in order with their answers, the frames sent after the refresh, and the
        // widget states afterwards.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<QStringList>("after");

        const SettingsState off;
        SettingsState clockOn;
        clockOn.clock = 1;
        SettingsState on4g;
        on4g.mobile = 1;
        SettingsState hotspotOff;
        hotspotOff.hotspot = 0;
        // The hotspot-off dialog keeps its default size, so its expected size is measured once
        // from a fresh dialog.
        const QSize formSize = freshDialogSize();
        const QString stationConfirm = "Please confirm the password is correct.";
        const QString keyConfirm =
            "After changed the key,please use the new key to connect device.While use the "
            "default key to connect cloud.If you want to reset the key,please press the AP/STA "
            "button behind the device for 6 seconds.Are you confirm to change the key?";
        const QString hotspotOffText =
            "The device will be Unconnectable.Long press button AP/STA for 3 seconds can reopen "
            "hotspot.Are you sure to close hotspot?";
        const QString hotspotOnText = "Device will be in normal mode,confirm to open it?";
        const QString mobileOffText = "After close 4g,may not be able to control the device "
                                      "remotely,confirm to close it?";
        const QString normalMode4g = "Device is in normal mode, cannot close 4g";

        QTest::newRow("auto start on")
            << kNormalMode << off.record() << QStringList{"click checkBox_autoStart"}
            << QStringList{} << QList<QByteArray>{frame(0x17, bytes({0, 1}))}
            << QStringList{"checkBox_autoStart=checked"};
        QTest::newRow("breathing light on, off")
            << kNormalMode << off.record()
            << QStringList{"click checkBox_breathLight", "click checkBox_breathLight"}
            << QStringList{}
            << QList<QByteArray>{frame(0x15, bytes({0, 1})), frame(0x15, bytes({0, 0}))}
            << QStringList{"checkBox_breathLight=unchecked"};
        // Turning the clock on sends the record's start and stop times together with the
        // computer's clock; the save button stays hidden because no time was edited.
        QTest::newRow("clock on") << kNormalMode << off.record()
                                  << QStringList{"click checkBox_timeEdit"} << QStringList{}
                                  << QList<QByteArray>{clockOnFrame("08:00:00", "20:00:00")}
                                  << QStringList{"checkBox_timeEdit=checked", "btn_save=hidden"};
        // The Up key raises the start edit's current section, so 08:00:00 becomes 09:00:00; that
        // value goes out only when Save is clicked.
        QTest::newRow("clock on, time edited, saved")
            << kNormalMode << clockOn.record()
            << QStringList{"key timeEdit_startTime Up", "click btn_save"} << QStringList{}
            << QList<QByteArray>{clockOnFrame("09:00:00", "20:00:00")}
            << QStringList{"btn_save=hidden"};
        // An edit with the clock on shows Save and sends nothing until it is clicked.
        QTest::newRow("clock on, time edited, not yet saved")
            << kNormalMode << clockOn.record() << QStringList{"key timeEdit_stopTime Down"}
            << QStringList{} << QList<QByteArray>{} << QStringList{"btn_save=shown"};
        // Turning the clock off after an edit sends only the off frame and hides Save, dropping
        // the unsaved edit.
        QTest::newRow("clock off after an edit")
            << kNormalMode << clockOn.record()
            << QStringList{"key timeEdit_startTime Up", "click checkBox_timeEdit"} << QStringList{}
            << QList<QByteArray>{frame(0x0E, bytes({0, 0}))}
            << QStringList{"checkBox_timeEdit=unchecked", "btn_save=hidden"};
        // With the clock off, time edits neither send anything nor show Save.
        QTest::newRow("time edited with the clock off")
            << kNormalMode << off.record()
            << QStringList{"key timeEdit_startTime Up", "key timeEdit_stopTime Up"} << QStringList{}
            << QList<QByteArray>{} << QStringList{"btn_save=hidden"};
        // 300 = 1 * 256 + 44, so the angle goes out high byte first as 0x01, 0x2C.
        QTest::newRow("angle") << kNormalMode << off.record()
                               << QStringList{"click spinBox_angle", "key spinBox_angle SelectAll",
                                              "type spinBox_angle 300", "key spinBox_angle Return"}
                               << QStringList{}
                               << QList<QByteArray>{frame(0x11, bytes({0x01, 0x2C}))}
                               << QStringList{};
        // The network frame carries the lengths of "home-net" (8) and of the password (11) before
        // both strings, between the two other frames.
        QTest::newRow("station mode accepted")
            << kNetMode << off.record()
            << QStringList{"key comboBox_cloud Down", "key comboBox_cloud Down",
                           "type comboBox_wifi home-net", "type lineEdit_wifiPswd " + kWifiPassword,
                           "click btn_conn"}
            << QStringList{dialogSeen("ok", {350, 120}, stationConfirm),
                           dialogSeen("ok", {350, 120}, "Connected successfully!")}
            << QList<QByteArray>{frame(0x43, bytes({0, 2})),
                                 frame(0x12, bytes({8, 11}) + "home-net" + kWifiPassword.toUtf8()),
                                 frame(0x31, bytes({0, 2}))}
            << QStringList{};
        // Cancelling the first dialog sends nothing at all.
        QTest::newRow("station mode cancelled")
            << kNetMode << off.record()
            << QStringList{"type comboBox_wifi home-net", "type lineEdit_wifiPswd " + kWifiPassword,
                           "click btn_conn"}
            << QStringList{dialogSeen("cancel", {350, 120}, stationConfirm)} << QList<QByteArray>{}
            << QStringList{};
        QTest::newRow("back to normal mode")
            << kNetMode << off.record() << QStringList{"click btn_discon"}
            << QStringList{dialogSeen("ok", {300, 120}, "Confirm?"),
                           dialogSeen("ok", {350, 120}, "Switched to normal mode successfully!")}
            << QList<QByteArray>{frame(0x18, bytes({0, 0}))} << QStringList{};
        QTest::newRow("back to normal mode cancelled")
            << kNetMode << off.record() << QStringList{"click btn_discon"}
            << QStringList{dialogSeen("cancel", {300, 120}, "Confirm?")} << QList<QByteArray>{}
            << QStringList{};
        // The default record has the hotspot on, so clicking asks to turn it off; cancelling
        // leaves the box checked.
        QTest::newRow("hotspot off cancelled")
            << kNormalMode << off.record() << QStringList{"click checkBox_hotspot"}
            << QStringList{dialogSeen("cancel", formSize, hotspotOffText)} << QList<QByteArray>{}
            << QStringList{"checkBox_hotspot=checked"};
        QTest::newRow("hotspot off accepted")
            << kNormalMode << off.record() << QStringList{"click checkBox_hotspot"}
            << QStringList{dialogSeen("ok", formSize, hotspotOffText)}
            << QList<QByteArray>{frame(0x43, bytes({0, 0}))}
            << QStringList{"checkBox_hotspot=unchecked"};
        // The record with hotspot 0 starts unchecked; clicking asks to turn it on.
        QTest::newRow("hotspot on accepted")
            << kNetMode << hotspotOff.record() << QStringList{"click checkBox_hotspot"}
            << QStringList{dialogSeen("ok", {350, 150}, hotspotOnText)}
            << QList<QByteArray>{frame(0x43, bytes({0, 1}))}
            << QStringList{"checkBox_hotspot=checked"};
        QTest::newRow("hotspot on cancelled")
            << kNetMode << hotspotOff.record() << QStringList{"click checkBox_hotspot"}
            << QStringList{dialogSeen("cancel", {350, 150}, hotspotOnText)} << QList<QByteArray>{}
            << QStringList{"checkBox_hotspot=unchecked"};
        QTest::newRow("4G on") << kNormalMode << off.record()
                               << QStringList{"click checkBox_mobileData"} << QStringList{}
                               << QList<QByteArray>{frame(0x44, bytes({0, 1}))}
                               << QStringList{"checkBox_mobileData=checked"};
        // In normal mode 4G cannot be turned off: a notice is shown, nothing is sent and the box
        // stays checked.
        QTest::newRow("4G off in normal mode")
            << kNormalMode << on4g.record() << QStringList{"click checkBox_mobileData"}
            << QStringList{dialogSeen("ok", {350, 120}, normalMode4g)} << QList<QByteArray>{}
            << QStringList{"checkBox_mobileData=checked"};
        QTest::newRow("4G off in net mode")
            << kNetMode << on4g.record() << QStringList{"click checkBox_mobileData"}
            << QStringList{dialogSeen("ok", {350, 150}, mobileOffText)}
            << QList<QByteArray>{frame(0x44, bytes({0, 0}))}
            << QStringList{"checkBox_mobileData=unchecked"};
        QTest::newRow("4G off in net mode cancelled")
            << kNetMode << on4g.record() << QStringList{"click checkBox_mobileData"}
            << QStringList{dialogSeen("cancel", {350, 150}, mobileOffText)} << QList<QByteArray>{}
            << QStringList{"checkBox_mobileData=checked"};
        // With 7 digits the confirm button stays disabled, so the click does nothing.
        QTest::newRow("hotspot key of 7 digits")
            << kNormalMode << off.record()
            << QStringList{"type lineEdit_hotspotKey 7319542", "click btn_hospotConfirm"}
            << QStringList{} << QList<QByteArray>{}
            << QStringList{"lineEdit_hotspotKey=text:7319542", "btn_hospotConfirm=disabled"};
        // The key frame is its length, 8, followed by the digits.
        QTest::newRow("hotspot key of 8 digits")
            << kNormalMode << off.record()
            << QStringList{"type lineEdit_hotspotKey " + kHotspotKey, "click btn_hospotConfirm"}
            << QStringList{dialogSeen("ok", {360, 210}, keyConfirm)}
            << QList<QByteArray>{frame(0x41, bytes({8}) + kHotspotKey.toUtf8())}
            << QStringList{"btn_hospotConfirm=enabled"};
        // The field keeps only the first 8 digits, so the ninth never reaches the frame.
        QTest::newRow("hotspot key of 9 digits")
            << kNormalMode << off.record()
            << QStringList{"type lineEdit_hotspotKey " + kHotspotKey + "9",
                           "click btn_hospotConfirm"}
            << QStringList{dialogSeen("ok", {360, 210}, keyConfirm)}
            << QList<QByteArray>{frame(0x41, bytes({8}) + kHotspotKey.toUtf8())}
            << QStringList{"lineEdit_hotspotKey=text:" + kHotspotKey};
        QTest::newRow("hotspot key change cancelled")
            << kNormalMode << off.record()
            << QStringList{"type lineEdit_hotspotKey " + kHotspotKey, "click btn_hospotConfirm"}
            << QStringList{dialogSeen("cancel", {360, 210}, keyConfirm)} << QList<QByteArray>{}
            << QStringList{};
        // Letters are dropped as typed, leaving the 8 digits in order.
        QTest::newRow("hotspot key with letters")
            << kNormalMode << off.record()
            << QStringList{"type lineEdit_hotspotKey 73ab19cd5428xy", "click btn_hospotConfirm"}
            << QStringList{dialogSeen("ok", {360, 210}, keyConfirm)}
            << QList<QByteArray>{frame(0x41, bytes({8}) + "73195428")}
            << QStringList{"lineEdit_hotspotKey=text:73195428"};
        // Neither a sign nor digit grouping makes a key character.
        QTest::newRow("hotspot key with a sign")
            << kNormalMode << off.record()
            << QStringList{"type lineEdit_hotspotKey +7319542", "click btn_hospotConfirm"}
            << QStringList{} << QList<QByteArray>{}
            << QStringList{"lineEdit_hotspotKey=text:7319542", "btn_hospotConfirm=disabled"};
        // Commas are dropped too, giving the same 8-digit key.
        QTest::newRow("hotspot key with separators")
            << kNormalMode << off.record()
            << QStringList{"type lineEdit_hotspotKey 73,195,428", "click btn_hospotConfirm"}
            << QStringList{dialogSeen("ok", {360, 210}, keyConfirm)}
            << QList<QByteArray>{frame(0x41, bytes({8}) + "73195428")}
            << QStringList{"lineEdit_hotspotKey=text:73195428"};
        // A key of letters only leaves the field empty and the button disabled.
        QTest::newRow("hotspot key letters only")
            << kNormalMode << off.record() << QStringList{"type lineEdit_hotspotKey abcdefgh"}
            << QStringList{} << QList<QByteArray>{}
            << QStringList{"lineEdit_hotspotKey=text:", "btn_hospotConfirm=disabled"};
    }

    void userActions()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, record);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, dialogs);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(QStringList, after);

        SettingsState state;
        // Connecting answers with a default state; the row's record is set only afterwards, so the
        // Refresh below is what reads it.
        QCOMPARE(connectDevice(mode, state), int(ConnectResult::Connected));
        QCOMPARE(controller()->deviceWorkingMode(), mode);
        mAnswers.setRecord(record);
        // The window is built after connecting, so its page starts unfilled until Refresh.
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        FakeDevice &dev = device(mode);

        // The user's Refresh reads the device's state record.
        click(w.page, child<QPushButton>(w.page, "btn_refresh"));
        QVERIFY(!dev.frames().isEmpty());
        QCOMPARE(dev.frames().last(), kStateRequest);
        // Frames from this index on are the ones the row's steps caused.
        const int before = dev.frames().size();

        // Only the answer part of each expected description goes to the script, in order.
        QStringList answers;
        for (const QString &d : dialogs)
            answers << d.section(QLatin1Char('|'), 0, 0);
        // Every debug line is kept, so the secret check at the end sees all of them.
        DebugLines log(DebugLines::Keep::Everything);
        {
            DialogScript script(answers);
            for (const QString &step : steps) {
                runStep(w.page, step);
                // A failure inside runStep returns only from runStep, so the test stops here
                // instead of running later steps.
                if (QTest::currentTestFailed())
                    return;
            }
            // Waits up to 5 s until as many dialogs as expected were seen, then compares answers,
            // sizes, positions and texts in order.
            QTRY_COMPARE_WITH_TIMEOUT(script.seen.size(), dialogs.size(), 5000);
            QCOMPARE(script.seen, dialogs);
        }
        // Every dialog must be closed once the script's scope ends.
        QVERIFY(!QApplication::activeModalWidget());

        // Each exchange is over when its click returns: the frames are in.
        const QList<QByteArray> sent = dev.frames().mid(before);
        // The lists match only when their counts are equal and every frame matches pairwise with
        // wildcards.
        bool same = sent.size() == expected.size();
        for (int i = 0; same && i < sent.size(); ++i)
            same = frameMatches(expected.at(i), sent.at(i));
        QVERIFY2(same, qPrintable("sent " + hexList(sent) + "\nexpected " + hexList(expected)));
        for (const QByteArray &f : sent) {
            // Only frames with code 0x0D carry a clock; the others are skipped.
            if (f.at(3) != 0x0D)
                continue;
            // The device's clock is set to the computer's time of the click.
            const QDateTime now = QDateTime::fromString(QString::fromLatin1(f.mid(7, 19)),
                                                        QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            QVERIFY(now.isValid());
            QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) <= 5);
        }

        for (const QString &expectation : after)
            checkState(w.page, expectation);

        // No log line may hold the Wi-Fi password, the 8-digit key or its 7-digit prefix typed in
        // the short-key rows.
        for (const QString &line : log.taken()) {
            QVERIFY2(!line.contains(kWifiPassword), qPrintable(line));
            QVERIFY2(!line.contains(kHotspotKey), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("7319542")), qPrintable(line));
        }
    }

    // A refresh that moves the slider sends the device's own level back,
    // a second later.
    void refreshSendsLevelBack()
    {
        QCOMPARE(connectWithLight(7), int(ConnectResult::Connected));
        Window w;
        auto *slider = child<QSlider>(w.page, "slider_lightAdjust");
        // The new page has not been refreshed yet, so the slider still shows 0.
        QCOMPARE(slider->value(), 0);
        const int before = mNormalDevice.frames().size();
        // Taken before the refresh, so the one-second delay is measured from the refresh itself.
        const qint64 refreshed = FakeDevice::clockMs();
        w.page->refreshConfiguration(false);
        QCOMPARE(slider->value(), 7);
        // The level is not sent during the refresh; it only arrives through the delayed send
        // checked next.
        QCOMPARE(mNormalDevice.frames().size(), before);
        expectLevelSentLater(before, 7, refreshed);
    }

    // Dragging sends only the level the slider rests at, one second after
    // the last movement.
    void brightnessDrag()
    {
        QCOMPARE(connectWithLight(3), int(ConnectResult::Connected));
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto *slider = child<QSlider>(w.page, "slider_lightAdjust");
        const int before = mNormalDevice.frames().size();
        // This refresh moves the slider to 3, which queues its own delayed level frame.
        w.page->refreshConfiguration(false);
        QCOMPARE(slider->value(), 3);
        // That frame is awaited and counted before the drag, so it cannot be mistaken for the
        // drag's frame.
        QVERIFY(mNormalDevice.waitForFrames(before + 1, 5000));
        const int start = mNormalDevice.frames().size();

        // The handle must be in view for window coordinates to land on it.
        child<QScrollArea>(w.page, "scrollArea")->ensureWidgetVisible(slider);
        QWindow *window = w.window.windowHandle();
        // Handle centres are mapped from slider to window coordinates, since the events go to the
        // window.
        auto at = [&](int value) { return slider->mapTo(&w.window, handleCentre(slider, value)); };
        // Pressing on the handle at 3, then moving through 4 to 10, drags it one step at a time.
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(3));
        for (int v = 4; v <= 10; ++v)
            QTest::mouseMove(window, at(v));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(10));
        // Taken at release, so the delay is measured from the last movement.
        const qint64 released = FakeDevice::clockMs();
        QCOMPARE(slider->value(), 10);
        // Nothing was sent while dragging; every level passed only restarted the wait.
        QCOMPARE(mNormalDevice.frames().size(), start);
        // None of the levels passed on the way.
        expectLevelSentLater(start, 10, released);
    }

    // Regression: the brightness timer fired while another exchange (a
    // refresh of the playlist in use) was still collecting its answer, and
    // its request was refused as busy and lost. It now goes out once the
    // refresh is over, with no connect-failed notice.
    void brightnessTimerDuringExchange()
    {
        QCOMPARE(connectWithLight(9), int(ConnectResult::Connected));
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QSignalSpy failed(controller(), &MainController::connectFailed);
        auto *slider = child<QSlider>(w.page, "slider_lightAdjust");
        const int start = mNormalDevice.frames().size();
        // The unrefreshed slider is at 0, so this is a real change that starts the brightness
        // delay.
        slider->setValue(9); // as a drag that came to rest at 9
        // Spreads the playlist answer over 1500 ms, longer than the one-second delay, so the
        // brightness send falls inside the exchange.
        mAnswers.setPlayListSpread(1500);
        // The refresh returns only when its exchange is over.
        QCOMPARE(controller()->refreshPlayList(), int(ControllerResult::Ok));
        // Reset at once so later tests get whole answers.
        mAnswers.setPlayListSpread(0);
        const qint64 refreshed = FakeDevice::clockMs();
        // Waits for the three refresh frames plus the brightness frame.
        QVERIFY(mNormalDevice.waitForFrames(start + 4, 5000));
        const QList<QByteArray> sent = mNormalDevice.frames().mid(start);
        QByteArray codes;
        for (const QByteArray &f : sent)
            codes.append(f.at(3));
        // Name, playlist and state of the refresh, then the brightness.
        QCOMPARE(codes.toHex(), QByteArray("0c0b0a03"));
        QCOMPARE(sent.last(), frame(0x03, bytes({0, 9})));
        // The brightness frame arrived no sooner than the refresh's end.
        QVERIFY(mNormalDevice.frameTimes().at(start + 3) >= refreshed);
        // A deferred send raises no connect-failed notice.
        QCOMPARE(failed.count(), 0);
        QCOMPARE(slider->value(), 9);
    }

private:
    SettingsDevice mAnswers;
    // Both devices live for the whole run, so frames() grows across tests; each test counts from
    // its own starting index.
    FakeDevice mNormalDevice{kNormalAddress, 8000};
    FakeDevice mNetDevice{kNetAddress, 8000};
};

ORVANE_NETWORK_TEST_MAIN(TestPageConfiguration)
#include "tst_page_configuration.moc"
