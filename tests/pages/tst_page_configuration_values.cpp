#include "connectresult.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "page_configuration.h"

#include "devicebytes.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "pagetest.h"
#include "widgettest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QWheelEvent>
#include <QtTest>
#include <atomic>

using DeviceBytes::bytes;
using DeviceBytes::frame;
using Frames = QList<QByteArray>;

namespace {

// Device values as the state record carries them, set per test.
struct Reported
{
    std::atomic<int> light{0};
    std::atomic<int> angle{0};
};

FakeDevice::FrameResponder responder(Reported *reported)
{
    return [reported](const QByteArray &f) {
        QList<Chunk> out;
        if (f.size() < 4)
            return out;
        switch (quint8(f.at(3))) {
        case 0x0C:
            out.append({0, DeviceBytes::nameAnswer(QByteArray(2, '\0') + "list1.txt"), false});
            break;
        case 0x0B:
            out.append({0, DeviceBytes::readFileAnswer("clip.mp4,1M,1,\r\n"), false});
            break;
        case 0x0A:
            out.append({0,
                        DeviceBytes::StateRecord()
                            .set(3, 1)
                            .set(5, reported->light)
                            .set(18, 8)
                            .set(19, 8)
                            .put(20, "08:00:0020:00:00")
                            .setBigEndian(36, 2, reported->angle)
                            .set(54, 3)
                            .bytes(),
                        false});
            break;
        default:
            out.append({0, DeviceBytes::answerHead(quint8(f.at(3))), false});
            break;
        }
        return out;
    };
}

// A control's value, whatever its kind.
QVariant valueOf(QWidget *control)
{
    if (auto *time = qobject_cast<QTimeEdit *>(control))
        return time->time();
    if (auto *spin = qobject_cast<QSpinBox *>(control))
        return spin->value();
    if (auto *slider = qobject_cast<QSlider *>(control))
        return slider->value();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentIndex();
    return QVariant();
}

// One notch of a mouse wheel over the middle of `control`, delivered as the
// platform delivers it: to the widget under the pointer, and on up.
void turnWheelOver(QWidget *control, int delta)
{
    QWidget *window = control->window();
    const QPoint inWindow = control->mapTo(window, control->rect().center());
    QWidget *under = window->childAt(inWindow);
    QVERIFY(under);
    const QPoint local = under->mapFrom(window, inWindow);
    QWheelEvent wheel(QPointF(local), QPointF(under->mapToGlobal(local)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
}

} // namespace

// Device values the settings page cannot show, and the mouse wheel over its
// controls: nothing the user did not change reaches the device.
class TestPageConfigurationValues : public QObject
{
    Q_OBJECT

private:
    Reported reported;
    FakeDevice device{QStringLiteral("192.168.2.1"), 8000};
    std::unique_ptr<ShownMainWindow> shown;
    Page_Configuration *settings = nullptr;

    // Connects the window to the device reporting this brightness and
    // angle, then opens the settings page.
    void connectAndOpenSettings(int light, int angle)
    {
        reported.light = light;
        reported.angle = angle;
        shown = std::make_unique<ShownMainWindow>();
        shown->window.move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&shown->window));
        connectInNormalMode(shown->connection, QStringLiteral("63K"));
        QVERIFY(!shown->results.isEmpty() || shown->results.wait(10000));
        QCOMPARE(shown->results.first().first().toInt(), int(ConnectResult::Connected));
        QTest::mouseClick(child<QPushButton>(&shown->window, "menuBtn_configuration"),
                          Qt::LeftButton);
        settings = child<Page_Configuration>(&shown->window, "page_configuration");
        QVERIFY(settings->isVisible());
    }

    void clickOn(QWidget *widget)
    {
        child<QScrollArea>(settings, "scrollArea")->ensureWidgetVisible(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

private slots:
    void initTestCase()
    {
        device.setControlResponder(responder(&reported));
        QVERIFY(device.listen());
    }

    void cleanup()
    {
        shown.reset();
        hideNotices();
    }

    // A refresh reporting a value out of the control's range shows the
    // nearest one and sends it neither when the slider settles nor when the
    // angle box loses the focus; a value in range is echoed; a change of the
    // user's is sent. The page showed brightness 7 and angle 100 before.
    void deviceValuesOutOfRange_data()
    {
        QTest::addColumn<int>("light");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("shownLight");
        QTest::addColumn<int>("shownAngle");
        QTest::addColumn<Frames>("echoed");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("sent");

        const QByteArray angle100 = frame(0x11, bytes({0, 100}));
        QTest::newRow("brightness 0xFF")
            << 0xFF << 100 << 0 << 100 << Frames{angle100} << "slider_lightAdjust"
            << int(Qt::Key_Up) << frame(0x03, bytes({0, 1}));
        QTest::newRow("brightness 100")
            << 100 << 100 << 15 << 100 << Frames{angle100} << "slider_lightAdjust"
            << int(Qt::Key_Down) << frame(0x03, bytes({0, 14}));
        QTest::newRow("brightness 16")
            << 16 << 100 << 15 << 100 << Frames{angle100} << "slider_lightAdjust"
            << int(Qt::Key_Down) << frame(0x03, bytes({0, 14}));
        QTest::newRow("brightness 9 in range")
            << 9 << 100 << 9 << 100 << Frames{frame(0x03, bytes({0, 9})), angle100}
            << "slider_lightAdjust" << int(Qt::Key_Up) << frame(0x03, bytes({0, 10}));
        QTest::newRow("angle 65535") << 7 << 65535 << 7 << 359 << Frames{} << "spinBox_angle"
                                     << int(Qt::Key_Down) << frame(0x11, bytes({1, 0x66}));
        QTest::newRow("angle 360") << 7 << 360 << 7 << 359 << Frames{} << "spinBox_angle"
                                   << int(Qt::Key_Down) << frame(0x11, bytes({1, 0x66}));
        QTest::newRow("angle 300 in range")
            << 7 << 300 << 7 << 300 << Frames{frame(0x11, bytes({1, 0x2C}))} << "spinBox_angle"
            << int(Qt::Key_Down) << frame(0x11, bytes({1, 0x2B}));
    }

    void deviceValuesOutOfRange()
    {
        QFETCH(int, light);
        QFETCH(int, angle);
        QFETCH(int, shownLight);
        QFETCH(int, shownAngle);
        QFETCH(Frames, echoed);
        QFETCH(QString, changed);
        QFETCH(int, key);
        QFETCH(QByteArray, sent);

        connectAndOpenSettings(7, 100);
        if (QTest::currentTestFailed())
            return;
        auto *slider = child<QSlider>(settings, "slider_lightAdjust");
        auto *spin = child<QSpinBox>(settings, "spinBox_angle");
        QTest::qWait(1500); // the level 7 has gone back
        QCOMPARE(slider->value(), 7);
        QCOMPARE(spin->value(), 100);

        reported.light = light;
        reported.angle = angle;
        const int before = device.frames().size();
        QTest::mouseClick(child<QPushButton>(settings, "btn_refresh"), Qt::LeftButton);
        QCOMPARE(slider->value(), shownLight);
        QCOMPARE(spin->value(), shownAngle);

        // The slider's second at rest, then the angle box in and out of focus.
        QTest::qWait(1500);
        clickOn(spin);
        QVERIFY(spin->hasFocus());
        clickOn(child<QLineEdit>(settings, "lineEdit_wifiPswd"));
        QVERIFY(!spin->hasFocus());
        QTest::qWait(100);
        QCOMPARE(device.frames().mid(before), Frames{frame(0x0A, bytes({0, 0}))} + echoed);

        // The user's own change goes out.
        const int quiet = device.frames().size();
        auto *control = settings->findChild<QWidget *>(changed);
        QVERIFY(control);
        // A click on the slider's groove would move it by a page: keys only.
        if (control == spin)
            clickOn(control);
        QTest::keyClick(control, Qt::Key(key));
        if (control == spin)
            QTest::keyClick(control, Qt::Key_Return);
        QVERIFY(device.waitForFrames(quiet + 1, 3000));
        QCOMPARE(device.frames().mid(quiet), Frames{sent});
    }

    // A wheel turn over a control without the keyboard focus scrolls the
    // page and changes nothing; with the focus it changes the value.
    void wheelOverControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("focused");
        for (const char *name : {"spinBox_angle", "slider_lightAdjust", "timeEdit_startTime",
                                 "timeEdit_stopTime", "comboBox_cloud", "comboBox_wifi"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 without focus").arg(name)))
                << name << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 with focus").arg(name))) << name << true;
        }
    }

    void wheelOverControls()
    {
        QFETCH(QString, name);
        QFETCH(bool, focused);

        connectAndOpenSettings(7, 180);
        if (QTest::currentTestFailed())
            return;
        auto *wifi = child<QComboBox>(settings, "comboBox_wifi");
        wifi->addItems({"net-a", "net-b"}); // names a user typed before
        QTest::qWait(1500);                 // the device's level has gone back
        auto *control = settings->findChild<QWidget *>(name);
        QVERIFY(control);
        auto *area = child<QScrollArea>(settings, "scrollArea");
        area->ensureWidgetVisible(control);
        QScrollBar *bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        if (focused) {
            control->setFocus(Qt::TabFocusReason);
            QVERIFY(control->hasFocus());
        }
        const QVariant value = valueOf(control);
        const int scrolled = bar->value();
        const int frames = device.frames().size();

        // Down, unless the page is already at its end.
        turnWheelOver(control, !focused && scrolled == bar->maximum() ? 120 : -120);

        if (focused) {
            QVERIFY(valueOf(control) != value);
            QCOMPARE(bar->value(), scrolled);
            return;
        }
        QCOMPARE(valueOf(control), value);
        QVERIFY(bar->value() != scrolled);
        QVERIFY(!control->hasFocus());
        QTest::qWait(1300);
        QCOMPARE(device.frames().mid(frames), Frames{});
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPageConfigurationValues)
#include "tst_page_configuration_values.moc"
