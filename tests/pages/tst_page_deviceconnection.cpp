/*
 * Tests the device connection page, both on its own and inside a shown main window, against the
 * shared MainController singleton. Some tests emit the controller's search and connect signals
 * directly and check the lists, counter, notices and success signal the page derives from them.
 * Others run real searches and connections against a local SsdpResponder and a FakeDevice, which
 * may gate the link behind a password. The controller and any notice outlive a test, so
 * initTestCase checks that no connection is left over and cleanup hides notices. The password file
 * is removed at the start so no password remembered by an earlier run is present.
 */
#include "connectresult.h"
#include "dialog.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "page_deviceconnection.h"

#include "devicetestsupport.h"
#include "fakedevice.h"
#include "netnsguard.h"
#include "pagetest.h"
#include "ssdpresponder.h"
#include "widgettest.h"

#include <QApplication>
#include <QComboBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

// The models both model boxes must offer, in this order; construction splits the string at commas
// and compares it with the items.
const QString kModels = QStringLiteral("27R,44K,44R,57M,57M_4G,63K,63M,63V,86M,120K,120R,120M");

// Collects item texts in index order, so a comparison catches wrong order and duplicates; an empty
// box gives an empty list.
QStringList itemsOf(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// A device that knows one playlist with one clip, as read right after connecting.
FakeDevice::FrameResponder refreshAnswers()
{
    // Switches on the fourth byte of each frame, so a frame shorter than four bytes gets no answer
    // at all.
    return [](const QByteArray &frame) {
        QList<Chunk> out;
        if (frame.size() < 4)
            return out;
        switch (quint8(frame.at(3))) {
        case 0x0C:
            out.append({0, DeviceBytes::nameAnswer("list1.txt"), false});
            break;
        case 0x0B:
            out.append({0, DeviceBytes::readFileAnswer("clip.mp4,12.5M,3,\r\n"), false});
            break;
        case 0x0A: {
            const QByteArray state = DeviceBytes::StateRecord()
                                         .set(3, 1)  // output on
                                         .set(50, 0) // playlist 0 in use
                                         .set(54, 3) // playing
                                         .bytes();
            out.append({0, state, false});
            break;
        }
        // Any other code gets only an answer head echoing the same code, so requests these tests
        // do not inspect are still answered.
        default:
            out.append({0, DeviceBytes::answerHead(quint8(frame.at(3))), false});
            break;
        }
        return out;
    };
}

using DeviceBytes::frame;

} // namespace

class TestPageDeviceConnection : public QObject
{
    Q_OBJECT

private:
    // Every test and every page share this one controller, so a signal emitted on it reaches
    // whichever pages are alive at that moment.
    MainController *controller() { return MainController::getInstance(); }

private slots:
    void initTestCase()
    {
        QFile::remove(QStringLiteral("password.txt"));
        // Tests below expect to start disconnected; a connection left by another run would change
        // which results arrive.
        QVERIFY(!controller()->isDeviceConnected());
    }

    // Hides any notice a test left up, since visibleTopLevel in the next test would otherwise find
    // it.
    void cleanup() { hideNotices(); }

    void construction()
    {
        Page_DeviceConnection page;
        const QStringList models = kModels.split(QLatin1Char(','));
        QCOMPARE(itemsOf(child<QComboBox>(&page, "comboBox_deviceType_ap")), models);
        QCOMPARE(itemsOf(child<QComboBox>(&page, "comboBox_deviceType")), models);
        QCOMPARE(itemsOf(child<QComboBox>(&page, "comboBox_language")),
                 QStringList{QStringLiteral("English")});
        QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), 0);
        page.show();
        QVERIFY(child<QPushButton>(&page, "btn_conBack")->isHidden());
        auto *lcd = child<QLCDNumber>(&page, "lcdNumber");
        QVERIFY(lcd->isHidden());
        // Two digits, so the result counter can show counts up to 99.
        QCOMPARE(lcd->digitCount(), 2);
    }

    // Sizes the page's layout depends on: the manual-entry panel may shrink
    // to 250 wide, the fixed panels and buttons may not change at all.
    void formSizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        // QWIDGETSIZE_MAX marks a side with no upper limit, and a minimum of 0 means no lower
        // limit; rows with equal minimum and maximum demand a fixed size.
        const int any = QWIDGETSIZE_MAX;
        QTest::newRow("mode selection") << "widget_2" << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("normal mode") << "widget_3" << QSize(300, 300) << QSize(300, 300);
        QTest::newRow("net mode") << "widget_5" << QSize(400, 300) << QSize(400, any);
        QTest::newRow("manual entry") << "widget_7" << QSize(250, 300) << QSize(300, 400);
        QTest::newRow("back") << "btn_conBack" << QSize(80, 28) << QSize(80, 28);
        QTest::newRow("search") << "btn_search" << QSize(80, 28) << QSize(80, 28);
        QTest::newRow("address") << "lineEdit_Ip" << QSize(0, 40) << QSize(any, 50);
        QTest::newRow("manual model") << "comboBox_deviceType" << QSize(0, 40) << QSize(any, 50);
    }

    void formSizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        // A fresh page for each row, so no earlier resize affects the limits.
        Page_DeviceConnection page;
        expectSizeLimits(&page, name, minimum, maximum);
    }

    void navigation_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("index");
        QTest::newRow("normal mode") << QStringList{"btn_normalMode"} << 1;
        QTest::newRow("net mode") << QStringList{"btn_netMode"} << 2;
        QTest::newRow("manual entry") << QStringList{"btn_netMode", "netBtn_manual"} << 3;
        QTest::newRow("back from manual")
            << QStringList{"btn_netMode", "netBtn_manual", "btn_conBack"} << 0;
        QTest::newRow("back from normal") << QStringList{"btn_normalMode", "btn_conBack"} << 0;
        // Returning to the first panel must bring back the mode buttons, or the third click would
        // find btn_netMode hidden.
        QTest::newRow("back then net")
            << QStringList{"btn_normalMode", "btn_conBack", "btn_netMode"} << 2;
    }

    void navigation()
    {
        QFETCH(QStringList, clicks);
        QFETCH(int, index);
        Page_DeviceConnection page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (const QString &name : clicks) {
            auto *button = page.findChild<QPushButton *>(name);
            // Only a visible button is clicked, as a user could; QVERIFY2 names the button that
            // was missing or hidden.
            QVERIFY2(button && button->isVisible(), qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(child<QStackedWidget>(&page, "stackedWidget")->currentIndex(), index);
        // The back button shows on every panel but the first, and only there is it hidden.
        QCOMPARE(child<QPushButton>(&page, "btn_conBack")->isVisible(), index != 0);
    }

    void searchResults_data()
    {
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("one device") << QStringList{"Led-120K_A1"} << QStringList{"Led-120K_A1"};
        QTest::newRow("reported twice")
            << QStringList{"Led-120K_A1", "Led-120K_A1"} << QStringList{"Led-120K_A1"};
        QTest::newRow("empty names") << QStringList{"", "Led-63M", ""} << QStringList{"Led-63M"};
        // Duplicates are compared exactly: "dev" twice is listed once, while "DEV" stays as a
        // separate entry.
        QTest::newRow("case matters")
            << QStringList{"dev", "DEV", "dev"} << QStringList{"dev", "DEV"};
        QTest::newRow("only empty") << QStringList{""} << QStringList{};
        // Regression: such names were dropped. Listed, control characters
        // shown escaped, bidirectional controls taken out.
        QTest::newRow("control characters shown escaped")
            << QStringList{"Led\x1b[2J\x07", QString::fromUtf16(u"Led\u009b1m\r\nx")}
            << QStringList{"Led\\x1b[2J\\x07", "Led\\x9b1m\\x0d\\x0ax"};
        QTest::newRow("comma kept") << QStringList{"a,b"} << QStringList{"a,b"};
        QTest::newRow("direction override taken out")
            << QStringList{QString::fromUtf16(u"Led\u202Eabc")} << QStringList{"Ledabc"};
        // Both names show as "a\x01" once escaped, yet both are listed, because duplicates are
        // judged by the name as received rather than as shown.
        QTest::newRow("names told apart by what was sent")
            << QStringList{"a\x01", "a\\x01"} << QStringList{"a\\x01", "a\\x01"};
    }

    void searchResults()
    {
        QFETCH(QStringList, found);
        QFETCH(QStringList, listed);
        Page_DeviceConnection page;
        auto *lcd = child<QLCDNumber>(&page, "lcdNumber");
        lcd->display(7); // stale count: every result must refresh it
        // Results go straight to the page through the controller's signal; no network is involved.
        for (const QString &name : found)
            emit controller()->deviceSearchResult(name);
        QCOMPARE(itemsOf(child<QComboBox>(&page, "comboBox_searchResult")), listed);
        // The counter must equal the listed count, so duplicates and empty names are not counted;
        // in the "only empty" row it must drop from the stale 7 to 0.
        QCOMPARE(lcd->intValue(), listed.size());
    }

    void connectResults_data()
    {
        QTest::addColumn<int>("ret");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("successes");
        QTest::newRow("connected") << int(ConnectResult::Connected) << "" << 1;
        QTest::newRow("no answer")
            << int(ConnectResult::NoAnswer) << "Connect failed, please check the network!" << 0;
        QTest::newRow("list unreadable") << int(ConnectResult::ListsUnreadable)
                                         << "Connect failed, please check the network!" << 0;
        QTest::newRow("refused") << int(ConnectResult::PasswordRefused) << "Wrong password!" << 0;
        QTest::newRow("password needed")
            << int(ConnectResult::PasswordNeeded) << "Please input the password:" << 0;
        // An empty address ends with neither a notice nor a success signal.
        QTest::newRow("empty address") << int(ConnectResult::NoAddress) << "" << 0;
        // No connection result has this value.
        QTest::newRow("unknown") << 1 << "" << 0;
    }

    void connectResults()
    {
        QFETCH(int, ret);
        QFETCH(QString, notice);
        QFETCH(int, successes);
        QWidget window;
        // The expected dialog position uses this rectangle's QRect::center, which rounds down:
        // (100 + 899) / 2 = 499 and (80 + 679) / 2 = 379.
        window.setGeometry(100, 80, 800, 600);
        Page_DeviceConnection page;
        page.setParentWindow(&window);
        QSignalSpy success(&page, &Page_DeviceConnection::connectSuccessfully);
        auto *connectButton = child<QPushButton>(&page, "netBtn_connect");
        // Disabled first, so the check below proves that every result, success or not, enables the
        // button again.
        connectButton->setEnabled(false);

        emit controller()->connectToDeviceEnd(ret);

        QCOMPARE(success.count(), successes);
        QVERIFY(connectButton->isEnabled());
        Dialog *d = visibleTopLevel<Dialog>();
        if (notice.isEmpty()) {
            QVERIFY(!d);
            return;
        }
        QVERIFY(d);
        QCOMPARE(child<QLabel>(d, "label")->text(), notice);
        // Centred on the window given to the page: (499 - 200, 379 - 50).
        QCOMPARE(d->pos(), QPoint(299, 329));
    }

    void searchFindsDeviceOnce()
    {
        // The responder answers with a SERVER line, whose value is the name the page lists, and a
        // LOCATION line giving the device's address.
        SsdpResponder responder({QByteArray("SERVER:Led-120K_S1\r\nLOCATION:192.168.2.1\r\n")});
        QVERIFY(responder.start());
        Page_DeviceConnection page;
        page.show();
        auto *results = child<QComboBox>(&page, "comboBox_searchResult");
        auto *lcd = child<QLCDNumber>(&page, "lcdNumber");
        // An earlier result is listed first, so the test can show that a new search clears the
        // list and the counter.
        emit controller()->deviceSearchResult(QStringLiteral("Earlier-device"));
        QCOMPARE(lcd->intValue(), 1);

        QTest::mouseClick(child<QPushButton>(&page, "btn_search"), Qt::LeftButton);

        // Answered six times, listed once; the earlier result is gone.
        QCOMPARE(responder.requestCount(), 6);
        QCOMPARE(itemsOf(results), QStringList{QStringLiteral("Led-120K_S1")});
        QCOMPARE(lcd->intValue(), 1);
        QCOMPARE(results->currentText(), QStringLiteral("Led-120K_S1"));
    }

    // A password that is refused, or cannot be one, ends in the wrong-password
    // notice; only a password of 8 characters reaches the device.
    void wrongPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        QTest::newRow("refused") << "Wrong123" << 1;
        QTest::newRow("too short") << "abc" << 0;
        // Three and nine characters both fall outside the 8-character length, so neither reaches
        // the device, yet each still ends in the wrong-password notice.
        QTest::newRow("too long") << "abcdefghi" << 0;
    }

    void wrongPassword()
    {
        QFETCH(QString, typed);
        QFETCH(int, sent);
        FakeDevice device(QStringLiteral("192.168.0.1"), 8000);
        device.setHandler(DeviceTestSupport::passwordGate("Right123", &device));
        QVERIFY(device.listen());
        ShownMainWindow w;

        // Takes the manual path: net mode, the manual-entry panel, then the address and model
        // before connecting.
        QTest::mouseClick(child<QPushButton>(w.connection, "btn_netMode"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(w.connection, "netBtn_manual"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(w.connection, "lineEdit_Ip"),
                         QStringLiteral("192.168.0.1"));
        child<QComboBox>(w.connection, "comboBox_deviceType")
            ->setCurrentText(QStringLiteral("120K"));
        QTest::mouseClick(child<QPushButton>(w.connection, "netBtn_manConnect"), Qt::LeftButton);
        // The first result must be a password request, since the device gate asks for one before
        // anything else.
        QTRY_COMPARE_WITH_TIMEOUT(w.results.count(), 1, 8000);
        QCOMPARE(w.results.at(0).at(0).toInt(), int(ConnectResult::PasswordNeeded));

        enterPassword(typed);
        QTRY_COMPARE_WITH_TIMEOUT(w.results.count(), 2, 8000);
        QCOMPARE(w.results.at(1).at(0).toInt(), int(ConnectResult::PasswordRefused));
        QCOMPARE(noticeText(), QStringLiteral("Wrong password!"));
        QCOMPARE(device.passwords().size(), sent);
        // Only a password that was sent is compared, byte for byte as UTF-8.
        if (sent)
            QCOMPARE(device.passwords().at(0), typed.toUtf8());
        // A refused password leaves the content on the connection page, index 0.
        QCOMPARE(child<QStackedWidget>(&w.window, "stackedWidget_content")->currentIndex(), 0);
        QVERIFY(!controller()->isDeviceConnected());
    }

    void onePasswordAfterTwoRequests()
    {
        FakeDevice device(QStringLiteral("192.168.0.1"), 8000);
        device.setHandler(DeviceTestSupport::passwordGate("Right123", &device));
        QVERIFY(device.listen());
        Page_DeviceConnection page;
        page.show();
        // No main window here, so the spy watches the controller itself.
        QSignalSpy results(controller(), &MainController::connectToDeviceEnd);
        child<QLineEdit>(&page, "lineEdit_Ip")->setText(QStringLiteral("192.168.0.1"));
        auto *connect = child<QPushButton>(&page, "netBtn_manConnect");

        // Two connect clicks before any password, each answered with its own password request.
        connect->click();
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 8000);
        connect->click();
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 2, 8000);
        QCOMPARE(results.at(0).at(0).toInt(), int(ConnectResult::PasswordNeeded));
        QCOMPARE(results.at(1).at(0).toInt(), int(ConnectResult::PasswordNeeded));

        enterPassword(QStringLiteral("Guess456"));
        // The whole attempt runs inside the click; a second one would too.
        QCOMPARE(results.count(), 3);
        QCOMPARE(results.at(2).at(0).toInt(), int(ConnectResult::PasswordRefused));
        // Two requests still lead to one password on the wire, not one per request.
        QCOMPARE(device.passwords(), QList<QByteArray>{QByteArray("Guess456")});
    }

    void passwordFlowEndToEnd()
    {
        FakeDevice device(QStringLiteral("192.168.2.1"), 8000);
        device.setHandler(
            DeviceTestSupport::passwordGate("Pa55word", &device, -1, refreshAnswers()));
        QVERIFY(device.listen());
        SsdpResponder responder({QByteArray("SERVER:Led-120K_E2E\r\nLOCATION:192.168.2.1\r\n")});
        QVERIFY(responder.start());

        ShownMainWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QSignalSpy success(w.connection, &Page_DeviceConnection::connectSuccessfully);

        QTest::mouseClick(child<QPushButton>(w.connection, "btn_netMode"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(w.connection, "btn_search"), Qt::LeftButton);
        QCOMPARE(itemsOf(child<QComboBox>(w.connection, "comboBox_searchResult")),
                 QStringList{QStringLiteral("Led-120K_E2E")});

        auto *connect = child<QPushButton>(w.connection, "netBtn_connect");
        // After the search, a click on connect uses the listed result's address rather than a
        // typed one.
        QTest::mouseClick(connect, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.results.count(), 1, 8000);
        QCOMPARE(w.results.at(0).at(0).toInt(), int(ConnectResult::PasswordNeeded));
        // While the password is awaited, the connect button is enabled again and nothing has been
        // sent to the device.
        QVERIFY(connect->isEnabled());
        QVERIFY(device.passwords().isEmpty());

        enterPassword(QStringLiteral("Pa55word"));
        QTRY_COMPARE_WITH_TIMEOUT(w.results.count(), 2, 8000);
        QCOMPARE(w.results.at(1).at(0).toInt(), int(ConnectResult::Connected));
        QCOMPARE(success.count(), 1);
        QVERIFY(!visibleTopLevel<Dialog>());
        QCOMPARE(device.passwords(), QList<QByteArray>{QByteArray("Pa55word")});
        // After the password, the device sees just these three requests in this order, each
        // answered by refreshAnswers.
        const QList<QByteArray> expected{frame(0x0C, QByteArray("\x03\x00", 2)),
                                         frame(0x0B, QByteArray("\x00\x00", 2)),
                                         frame(0x0A, QByteArray("\x00\x00", 2))};
        QCOMPARE(device.frames(), expected);

        auto *stack = child<QStackedWidget>(&w.window, "stackedWidget_content");
        // Success switches the content to the playlist page at index 1 and checks only its menu
        // button.
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(!child<QPushButton>(&w.window, "menuBtn_connect")->isChecked());
        QVERIFY(child<QPushButton>(&w.window, "menuBtn_playList")->isChecked());
        QVERIFY(!child<QPushButton>(&w.window, "menuBtn_configuration")->isChecked());

        // Once connected, the other pages open without a notice.
        QTest::mouseClick(child<QPushButton>(&w.window, "menuBtn_configuration"), Qt::LeftButton);
        // Each menu button selects its own page, and only one is checked at a time.
        QCOMPARE(stack->currentIndex(), 2);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(child<QPushButton>(&w.window, "menuBtn_configuration")->isChecked());
        QVERIFY(!child<QPushButton>(&w.window, "menuBtn_playList")->isChecked());
        QTest::mouseClick(child<QPushButton>(&w.window, "menuBtn_playList"), Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), 1);
        QVERIFY(child<QPushButton>(&w.window, "menuBtn_playList")->isChecked());
    }

    // A device whose name holds commas and control characters is listed
    // escaped and connects like any other; only its password is not
    // remembered, since its line would break "password.txt".
    void oddSearchNameConnectsButIsNotRemembered()
    {
        // Removed again, since this test checks that connecting does not create the file.
        QFile::remove(QStringLiteral("password.txt"));
        FakeDevice device(QStringLiteral("192.168.2.1"), 8000);
        device.setHandler(
            DeviceTestSupport::passwordGate("Pa55word", &device, -1, refreshAnswers()));
        QVERIFY(device.listen());
        // The name holds an escape character, a BEL and a comma; the list must show the first two
        // as literal \x text and keep the comma.
        SsdpResponder responder(
            {QByteArray("SERVER:Led\x1b]52;c;eA==\x07,x\r\nLOCATION:192.168.2.1\r\n")});
        QVERIFY(responder.start());

        ShownMainWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTest::mouseClick(child<QPushButton>(w.connection, "btn_netMode"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(w.connection, "btn_search"), Qt::LeftButton);
        QCOMPARE(itemsOf(child<QComboBox>(w.connection, "comboBox_searchResult")),
                 QStringList{QStringLiteral("Led\\x1b]52;c;eA==\\x07,x")});

        QTest::mouseClick(child<QPushButton>(w.connection, "netBtn_connect"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.results.count(), 1, 8000);
        QCOMPARE(w.results.at(0).at(0).toInt(), int(ConnectResult::PasswordNeeded));
        enterPassword(QStringLiteral("Pa55word"));
        QTRY_COMPARE_WITH_TIMEOUT(w.results.count(), 2, 8000);
        QCOMPARE(w.results.at(1).at(0).toInt(), int(ConnectResult::Connected));
        QCOMPARE(device.passwords(), QList<QByteArray>{QByteArray("Pa55word")});
        // The connection succeeded, yet nothing was written to the password file.
        QVERIFY(!QFile::exists(QStringLiteral("password.txt")));
    }

    void normalModeNeedsNoPassword()
    {
        FakeDevice device(QStringLiteral("192.168.2.1"), 8000);
        // A control responder without the password gate, so the device never asks for a password.
        device.setControlResponder(refreshAnswers());
        QVERIFY(device.listen());
        ShownMainWindow w;

        connectInNormalMode(w.connection, QStringLiteral("63M"));
        QTRY_COMPARE_WITH_TIMEOUT(w.results.count(), 1, 8000);
        QCOMPARE(w.results.at(0).at(0).toInt(), int(ConnectResult::Connected));
        QVERIFY(!visibleTopLevel<Dialog>());
        // The first bytes on the wire are a request frame, not a password.
        QVERIFY(device.received(0).startsWith(frame(0x0C, QByteArray("\x03\x00", 2))));
        QCOMPARE(child<QStackedWidget>(&w.window, "stackedWidget_content")->currentIndex(), 1);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPageDeviceConnection)
#include "tst_page_deviceconnection.moc"
