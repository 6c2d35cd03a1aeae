/*
 * Drives the real main window, as a user would, against one simulated device that asks for a
 * password, and checks each change on the configuration page in two ways: in the device's log and
 * after reconnecting. connectThroughWindow walks the connection page and answers the password
 * prompt when one appears. click scrolls the page's scroll area to a widget before clicking it.
 * withDialogs pairs an action with the dialogs it raises. The one simulator, started in
 * initTestCase, serves the whole run; its output holds expected lines and, at the end, must hold
 * no secret.
 */
#include "connectresult.h"
#include "dialog.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "page_configuration.h"

#include "debuglines.h"
#include "devicetestsupport.h"
#include "dialogscript.h"
#include "netnsguard.h"
#include "simprocess.h"
#include "widgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

namespace {

// Name the simulator is started with. It must appear as the search result and, before any change,
// as both the device and the hotspot name.
const QString kDeviceName = QStringLiteral("ORV_57M_4G");
// Password the simulator is started with, typed into the prompt when the connect ends with
// PasswordNeeded.
const QString kDevicePassword = QStringLiteral("Pass1234");
// Nine characters long, so the device logs keyLength=9 for it. Neither this nor the hotspot key
// may appear in any log.
const QString kWifiPassword = QStringLiteral("w1fi-Pa55");
// Eight characters, which is the length the SetHotspotKey line records after reconnecting.
const QString kHotspotKey = QStringLiteral("58203671");

} // namespace

// Every setting changed from the settings page of a 4G device, then read
// back from the device over a new connection.
class TestE2eSettingsPage : public QObject
{
    Q_OBJECT

private:
    MainController *controller() { return MainController::getInstance(); }

    // The user's way in: net mode, search, connect, the password if asked.
    void connectThroughWindow(MainWindow &window)
    {
        QWidget *page = child<QWidget>(&window, "page_deviceConnection");
        // The spy exists before any click, so a result emitted during the connect click is still
        // recorded.
        QSignalSpy end(controller(), &MainController::connectToDeviceEnd);
        QTest::mouseClick(child<QPushButton>(&window, "menuBtn_connect"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(page, "btn_netMode"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(page, "btn_search"), Qt::LeftButton);
        // The search must have found the simulator under its name before connect is pressed.
        QCOMPARE(child<QComboBox>(page, "comboBox_searchResult")->currentText(), kDeviceName);
        QTest::mouseClick(child<QPushButton>(page, "netBtn_connect"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!end.isEmpty(), 10000);
        // A first result of PasswordNeeded means the prompt is open. Submitting the password
        // brings a second connectToDeviceEnd, hence the wait for two.
        if (end.last().at(0).toInt() == ConnectResult::PasswordNeeded) {
            Dialog *prompt = nullptr;
            // The prompt is the visible Dialog among the top-level widgets; if several are
            // visible, the last one listed is used.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
                    prompt = d;
            QVERIFY(prompt);
            QTest::keyClicks(child<QLineEdit>(prompt, "lineEdit"), kDevicePassword);
            QTest::mouseClick(child<QPushButton>(prompt, "btn_ok"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(end.size(), 2, 10000);
        }
        // Whether or not a password was asked, the last result must be Connected.
        QCOMPARE(end.last().at(0).toInt(), int(ConnectResult::Connected));
        QTest::mouseClick(child<QPushButton>(&window, "menuBtn_configuration"), Qt::LeftButton);
        // The configuration page is expected at index 2 of the content stack.
        QCOMPARE(child<QStackedWidget>(&window, "stackedWidget_content")->currentIndex(), 2);
    }

    // Clicks a named child at its centre after scrolling the page's scroll area to it. A widget
    // that is still not visible fails the test with its name.
    void click(QWidget *page, const char *name)
    {
        QWidget *widget = child<QWidget>(page, name);
        child<QScrollArea>(page, "scrollArea")->ensureWidgetVisible(widget);
        QVERIFY2(widget->isVisible(), name);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // Runs `action` with the dialogs it raises answered in order.
    void withDialogs(const QStringList &answers, const std::function<void()> &action)
    {
        // The script exists before the action runs, so the dialogs raised during it are answered.
        // The test then waits up to 5 s until exactly as many dialogs were seen as answers given.
        DialogScript script(answers);
        action();
        QTRY_COMPARE_WITH_TIMEOUT(script.seen.size(), answers.size(), 5000);
    }

    bool simLogged(const QString &line) { return mSim.outputLines().contains(line); }

private slots:
    void initTestCase()
    {
        // Starts from a working directory without password.txt; connectThroughWindow copes whether
        // or not the device then asks for the password.
        QFile::remove(QStringLiteral("password.txt"));
        QVERIFY(mSim.start({"--address", "192.168.2.1", "--mode", "net", "--name", kDeviceName,
                            "--password", kDevicePassword}));
    }

    void changeEverythingThenReadBack()
    {
        // Keeps every debug line the program writes during the test; the end of the test searches
        // them for secrets.
        DebugLines log(DebugLines::Keep::Everything);
        // Held by a unique_ptr so the window can be destroyed midway and a new one made for the
        // read-back.
        auto window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        connectThroughWindow(*window);
        // A failed check inside connectThroughWindow returns only from that helper, so the test
        // must stop here itself.
        if (QTest::currentTestFailed())
            return;
        auto *page = child<Page_Configuration>(window.get(), "page_configuration");

        // What the device says before anything changes.
        QCOMPARE(child<QLabel>(page, "label_deviceName")->text(), kDeviceName);
        QCOMPARE(child<QLabel>(page, "label_hotspotName")->text(), kDeviceName);
        QCOMPARE(child<QLabel>(page, "label_coreVer")->text(),
                 QStringLiteral("Core Version: C3.7"));
        // Only the 28-character prefix is fixed; the capacity figure that follows it is not
        // compared.
        QCOMPARE(child<QLabel>(page, "label_sdCard")->text().left(28),
                 QStringLiteral("SD card remaining capacity: "));
        QVERIFY(!child<QWidget>(page, "frame_4g")->isHidden());
        auto *slider = child<QSlider>(page, "slider_lightAdjust");
        // Brightness starts at 8. The AdjustLight level=8 line awaited below comes from the
        // refresh setting the slider.
        QCOMPARE(slider->value(), 8);
        QVERIFY(child<QCheckBox>(page, "checkBox_autoStart")->isChecked());
        QVERIFY(!child<QCheckBox>(page, "checkBox_breathLight")->isChecked());
        QVERIFY(!child<QCheckBox>(page, "checkBox_timeEdit")->isChecked());
        QVERIFY(child<QCheckBox>(page, "checkBox_hotspot")->isChecked());
        QVERIFY(!child<QCheckBox>(page, "checkBox_mobileData")->isChecked());
        // The refresh moved the slider: its level goes back once.
        QTRY_VERIFY_WITH_TIMEOUT(simLogged("AdjustLight level=8"), 5000);

        // Brightness from the keyboard, four steps up; only the last level goes out.
        child<QScrollArea>(page, "scrollArea")->ensureWidgetVisible(slider);
        // From 8, four single steps reach 12, the level the device must log and report after
        // reconnecting.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(slider, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(simLogged("AdjustLight level=12"), 5000);
        // The in-between levels 9, 10 and 11 must never reach the device; only the final one may.
        for (const char *passed :
             {"AdjustLight level=9", "AdjustLight level=10", "AdjustLight level=11"})
            QVERIFY2(!simLogged(passed), passed);

        auto *angle = child<QSpinBox>(page, "spinBox_angle");
        click(page, "spinBox_angle");
        // Ctrl+A selects the current value so the typed 123 replaces it, and Return commits it.
        QTest::keyClick(angle, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(angle, QStringLiteral("123"));
        QTest::keyClick(angle, Qt::Key_Return);

        // Both check boxes flip, as the read-back expects: auto start from on to off, breathing
        // light from off to on.
        click(page, "checkBox_autoStart");
        click(page, "checkBox_breathLight");

        // The start time is moved while its switch is still off, and the save button must stay
        // hidden then. The read-back later expects 9:00 to 22:00.
        QTest::keyClick(child<QTimeEdit>(page, "timeEdit_startTime"), Qt::Key_Up);
        QVERIFY(child<QWidget>(page, "btn_save")->isHidden());
        click(page, "checkBox_timeEdit");

        // Two Down keys must land on index 2, which the device later logs as SetServer server=2.
        auto *cloud = child<QComboBox>(page, "comboBox_cloud");
        QTest::keyClick(cloud, Qt::Key_Down);
        QTest::keyClick(cloud, Qt::Key_Down);
        QCOMPARE(cloud->currentIndex(), 2);
        QTest::keyClicks(child<QComboBox>(page, "comboBox_wifi")->lineEdit(), "home-net");
        QTest::keyClicks(child<QLineEdit>(page, "lineEdit_wifiPswd"), kWifiPassword);
        // Connecting raises two dialogs and disconnecting two more. Turning the hotspot off raises
        // one; mobile data raises none.
        withDialogs({"ok", "ok"}, [&] { click(page, "btn_conn"); });

        withDialogs({"ok", "ok"}, [&] { click(page, "btn_discon"); });
        withDialogs({"ok"}, [&] { click(page, "checkBox_hotspot"); });
        click(page, "checkBox_mobileData");

        QTest::keyClicks(child<QLineEdit>(page, "lineEdit_hotspotKey"), kHotspotKey);
        // The hotspot key is confirmed through one dialog, and the device logs only its length.
        withDialogs({"ok"}, [&] { click(page, "btn_hospotConfirm"); });

        // Gone and back: a new window over a new connection.
        window.reset();
        // The old window is destroyed before the new one exists. The simulator must then log that
        // its control connection was closed or replaced.
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        connectThroughWindow(*window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(simLogged("control connection replaced by a new client") ||
                simLogged("control connection closed"));
        page = child<Page_Configuration>(window.get(), "page_configuration");

        // Each value changed above must come back from the device: 12, 123, the flipped check
        // boxes, 9:00 to 22:00, hotspot off and mobile data on.
        QCOMPARE(child<QSlider>(page, "slider_lightAdjust")->value(), 12);
        QCOMPARE(child<QSpinBox>(page, "spinBox_angle")->value(), 123);
        QVERIFY(!child<QCheckBox>(page, "checkBox_autoStart")->isChecked());
        QVERIFY(child<QCheckBox>(page, "checkBox_breathLight")->isChecked());
        QVERIFY(child<QCheckBox>(page, "checkBox_timeEdit")->isChecked());
        QCOMPARE(child<QTimeEdit>(page, "timeEdit_startTime")->time(), QTime(9, 0));
        QCOMPARE(child<QTimeEdit>(page, "timeEdit_stopTime")->time(), QTime(22, 0));
        QVERIFY(!child<QCheckBox>(page, "checkBox_hotspot")->isChecked());
        QVERIFY(child<QCheckBox>(page, "checkBox_mobileData")->isChecked());
        // The state record does not carry these; the device's log does.
        QVERIFY(simLogged("SetStaMode ssid=home-net keyLength=9"));
        QVERIFY(simLogged("SetServer server=2"));
        QVERIFY(simLogged("SetApMode"));
        QVERIFY(simLogged("SetHotspotKey length=8"));

        // No secret in the program's log or the device's.
        QVERIFY(!log.taken().isEmpty());
        for (const QString &line : log.taken()) {
            QVERIFY2(!line.contains(kWifiPassword), qPrintable(line));
            QVERIFY2(!line.contains(kHotspotKey), qPrintable(line));
            QVERIFY2(!line.contains(kDevicePassword), qPrintable(line));
        }
        // The simulator's whole output must hold neither secret either.
        const QString simOutput = mSim.output();
        QVERIFY(!simOutput.contains(kWifiPassword));
        QVERIFY(!simOutput.contains(kHotspotKey));
    }

private:
    SimProcess mSim;
};

ORVANE_NETWORK_TEST_MAIN(TestE2eSettingsPage)
#include "tst_e2e_settingspage.moc"
