/*
 * Exercises the main window while no device is connected. It checks the window's start size,
 * title, pages and menu, and that the Connect button cannot be unchecked. Play List and
 * Configuration must open a "Connect failed" notice and leave the connection page showing, and
 * that notice must not hold an exchange already waiting for its answer. The menu checks must
 * follow the page index, and a notice must appear when password.txt is a symbolic link. Each test
 * builds its own MainWindow, while MainController and SocketManager are reached through
 * getInstance and shared by all tests.
 */
#include "maincontroller.h"
#include "mainwindow.h"
#include "mydialog.h"
#include "socketmanager.h"

#include "fakedevice.h"
#include "netnsguard.h"
#include "testfiles.h"
#include "widgettest.h"
#include "workingdir.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

struct Checks
{
    // These are the checked states of the three menu buttons, read together by checksOf.
    bool connect, playList, configuration;
};

Checks checksOf(MainWindow &w)
{
    return {child<QPushButton>(&w, "menuBtn_connect")->isChecked(),
            child<QPushButton>(&w, "menuBtn_playList")->isChecked(),
            child<QPushButton>(&w, "menuBtn_configuration")->isChecked()};
}

} // namespace

// No device is ever connected in this process: these are the window's rules
// before the first connection.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkingDir> mDir;

    // The text of the password-file notice on screen, if one is.
    static QString passwordNotice()
    {
        // Reads the "label" of the visible MyDialog that visibleTopLevel finds, or returns an
        // empty string when it finds none.
        MyDialog *d = visibleTopLevel<MyDialog>();
        return d ? child<QLabel>(d, "label")->text() : QString();
    }

private slots:
    // Runs before anything builds the controller, which reads the file.
    // Regression: "password.txt" as a symbolic link was read, and rewritten
    // through the link, without a word. Now the window says why it is left
    // alone, in a notice that blocks nothing.
    void passwordFileLinkShown()
    {
        // Holds the test's WorkingDir until the reset at the end, and the files below are made by
        // relative name.
        mDir = std::make_unique<WorkingDir>();
        QVERIFY(mDir->isValid());
        QVERIFY(TestFiles::writeFile("elsewhere", "dev,dddddddd,192.168.0.1\n"));
        // password.txt points at "elsewhere". The content of "elsewhere" must come through the
        // window's whole life unchanged, as the read after the block checks.
        QVERIFY(QFile::link("elsewhere", "password.txt"));
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY(passwordNotice().contains("password.txt is a symbolic link"));
            // The notice is up yet no modal widget is active, so it blocks nothing.
            QVERIFY(!QApplication::activeModalWidget());
            visibleTopLevel<MyDialog>()->close();

            // One that comes later, from a save, is shown the same way.
            emit MainController::getInstance()->passwordFileProblem(QStringLiteral("later"));
            QCOMPARE(passwordNotice(), QStringLiteral("later"));
            QVERIFY(!QApplication::activeModalWidget());
            visibleTopLevel<MyDialog>()->close();
        }
        // This check runs after the window is destroyed, so anything written during destruction
        // would also show here.
        QCOMPARE(TestFiles::readFile("elsewhere"), QByteArray("dev,dddddddd,192.168.0.1\n"));
        mDir.reset();
    }

    void startState()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("Orvane 1.1.0"));
        QCOMPARE(window.minimumSize(), QSize(1070, 650));
        QCOMPARE(window.size(), QSize(1070, 650));
        // Resizing below the minimum size is bounded by that minimum, so the size stays 1070 by
        // 650.
        window.resize(600, 400);
        QCOMPARE(window.size(), QSize(1070, 650));

        auto *stack = child<QStackedWidget>(&window, "stackedWidget_content");
        // There are three pages in a fixed order, each of its own class, and the connection page
        // is shown first.
        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("page_deviceConnection"));
        QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("page_playList"));
        QCOMPARE(stack->widget(2)->objectName(), QStringLiteral("page_configuration"));
        QCOMPARE(stack->widget(0)->metaObject()->className(), "Page_DeviceConnection");
        QCOMPARE(stack->widget(1)->metaObject()->className(), "Page_PlayList");
        QCOMPARE(stack->widget(2)->metaObject()->className(), "Page_Configuration");

        const Checks c = checksOf(window);
        QVERIFY(c.connect);
        QVERIFY(!c.playList);
        QVERIFY(!c.configuration);
        for (const char *name : {"menuBtn_connect", "menuBtn_playList", "menuBtn_configuration"}) {
            auto *button = child<QPushButton>(&window, name);
            QVERIFY(button->isCheckable());
            QCOMPARE(button->height(), 45);
        }
        QCOMPARE(child<QPushButton>(&window, "menuBtn_playList")->text(),
                 QStringLiteral("Play List"));
        QCOMPARE(child<QWidget>(&window, "widget_menu")->width(), 180);
        QCOMPARE(child<QLabel>(&window, "label")->height(), 80);
    }

    void connectButtonStaysChecked()
    {
        MainWindow window;
        window.show();
        auto *connect = child<QPushButton>(&window, "menuBtn_connect");
        // The button's own toggle unchecks it; the handler must check it again.
        QTest::mouseClick(connect, Qt::LeftButton);
        // The button is clicked twice, and it must end checked both times while the stack stays on
        // page 0.
        QVERIFY(connect->isChecked());
        QTest::mouseClick(connect, Qt::LeftButton);
        QVERIFY(connect->isChecked());
        QCOMPARE(child<QStackedWidget>(&window, "stackedWidget_content")->currentIndex(), 0);
    }

    void pagesRefusedBeforeConnection_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("checkedDuringNotice");
        QTest::newRow("play list") << "menuBtn_playList" << false;
        QTest::newRow("configuration") << "menuBtn_configuration" << true;
    }

    void pagesRefusedBeforeConnection()
    {
        QFETCH(QString, button);
        QFETCH(bool, checkedDuringNotice);
        MainWindow window;
        window.move(40, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *pressed = window.findChild<QPushButton *>(button);
        QVERIFY(pressed);

        // The notice is expected 200 px left of and 50 px above the window's centre. For a
        // geometry at (40, 30) sized 1070 by 650, right is 1109 and bottom is 679, so the centre
        // is (574, 354) and the top-left is (374, 304).
        const QRect g = window.geometry();
        const QPoint expectedTopLeft((g.left() + g.right()) / 2 - 200,
                                     (g.top() + g.bottom()) / 2 - 50);
        int notices = 0;
        QString text;
        QRect noticeGeometry;
        // This starts opposite to the expected value, so the comparison fails if the handler never
        // ran.
        bool checkedWhileOpen = !checkedDuringNotice;
        Checks othersWhileOpen{};
        // The handler records the notice and the menu state while the notice is open, then
        // dismisses it with its OK button.
        onModal([&](QWidget *modal) {
            ++notices;
            QVERIFY(qobject_cast<MyDialog *>(modal));
            text = modal->findChild<QLabel *>(QStringLiteral("label"))->text();
            noticeGeometry = modal->geometry();
            checkedWhileOpen = pressed->isChecked();
            othersWhileOpen = checksOf(window);
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("btn_ok")),
                              Qt::LeftButton);
        });
        // The dialog logs its label text. Declaring that message expected keeps it out of the
        // output and fails the test if it is never logged.
        QTest::ignoreMessage(QtDebugMsg,
                             "label content: Connect failed, please check the network!");
        QTest::mouseClick(pressed, Qt::LeftButton);

        QTRY_COMPARE(notices, 1);
        QCOMPARE(text, QStringLiteral("Connect failed, please check the network!"));
        QCOMPARE(noticeGeometry.topLeft(), expectedTopLeft);
        QCOMPARE(noticeGeometry.width(), 360);
        QCOMPARE(noticeGeometry.height(), 120);
        // Per the data rows, Play List is unchecked while its notice is open, and Configuration
        // stays checked until its notice closes.
        QCOMPARE(checkedWhileOpen, checkedDuringNotice);
        QVERIFY(othersWhileOpen.connect);

        // Afterwards: still the connection page, only Connect checked, the notice gone.
        QCOMPARE(child<QStackedWidget>(&window, "stackedWidget_content")->currentIndex(), 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const Checks after = checksOf(window);
        QVERIFY(after.connect);
        QVERIFY(!after.playList);
        QVERIFY(!after.configuration);
    }

    // The notice of a menu button clicked during an exchange's wait does not
    // hold the exchange: its answer is taken while the notice is still open.
    void noticeDuringExchangeWait_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Play List") << "menuBtn_playList";
        QTest::newRow("Configuration") << "menuBtn_configuration";
    }

    void noticeDuringExchangeWait()
    {
        QFETCH(QString, button);
        QVERIFY(!MainController::getInstance()->isDeviceConnected());
        // The fake device answers each control frame with the bytes 35A4 followed by the fourth
        // byte of that frame.
        FakeDevice device(QStringLiteral("127.0.0.1"), 8000);
        device.setControlResponder([](const QByteArray &frame) {
            return QList<Chunk>{{400, QByteArray("\x35\xA4", 2) + frame.at(3)}};
        });
        QVERIFY(device.listen());
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SocketManager *link = SocketManager::getInstance();
        // Only the socket is connected here. The menu still treats the device as unconnected, as
        // the notice checked below shows.
        QCOMPARE(link->connectToHost(QStringLiteral("127.0.0.1"), 8000), 0);

        // The click lands 100 ms into the blocking exchange started below, so its notice opens
        // while sendInstruction is waiting.
        QTimer::singleShot(100, &window, [&] {
            QTest::mouseClick(child<QPushButton>(&window, qPrintable(button)), Qt::LeftButton);
        });
        // Closes a notice that would otherwise hold the exchange for ever.
        QTimer::singleShot(3000, &window, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        // Other notices (a password file left alone) may be up as well.
        const auto connectNotice = [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<MyDialog *>(w);
                if (d && d->isVisible() &&
                    child<QLabel>(d, "label")->text() ==
                        QStringLiteral("Connect failed, please check the network!"))
                    return d;
            }
            return static_cast<MyDialog *>(nullptr);
        };
        QByteArray answer;
        QElapsedTimer took;
        took.start();
        // This blocks until the answer arrives. If the notice's event loop held the exchange, the
        // answer would come only after the 3000 ms timer closed the notice.
        const int ret = link->sendInstruction(GetDeviceState, answer, QByteArray());
        // The notice is looked up right after the return, before anything else can close it. An
        // open notice means the answer was taken while the notice was showing.
        const bool noticeOpen = connectNotice() != nullptr;
        QCOMPARE(ret, 0);
        QVERIFY2(noticeOpen, qPrintable(QStringLiteral("answered after %1 ms, with the notice "
                                                       "closed")
                                            .arg(took.elapsed())));
        QCOMPARE(child<QPushButton>(&window, qPrintable(button))->isChecked(),
                 button == QLatin1String("menuBtn_configuration"));
        QTest::ignoreMessage(QtDebugMsg,
                             "label content: Connect failed, please check the network!");
        QTest::mouseClick(child<QPushButton>(connectNotice(), "btn_ok"), Qt::LeftButton);
        QTRY_VERIFY(!connectNotice());
        // Once the notice closes, the pressed button is unchecked again in both rows.
        QVERIFY(!child<QPushButton>(&window, qPrintable(button))->isChecked());
    }

    // Whatever shows a page, the menu follows it.
    void menuFollowsPage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<bool>("playList");
        QTest::addColumn<bool>("configuration");
        QTest::newRow("play list") << 1 << false << true << false;
        QTest::newRow("configuration") << 2 << false << false << true;
        QTest::newRow("back to connection") << 0 << true << false << false;
    }

    void menuFollowsPage()
    {
        QFETCH(int, index);
        QFETCH(bool, connect);
        QFETCH(bool, playList);
        QFETCH(bool, configuration);
        MainWindow window;
        auto *stack = child<QStackedWidget>(&window, "stackedWidget_content");
        // Leave the start page first, so that every row is a real change.
        stack->setCurrentIndex(index == 1 ? 2 : 1);
        stack->setCurrentIndex(index);
        // The window is never shown, so the checks can only come from the page index.
        const Checks c = checksOf(window);
        QCOMPARE(c.connect, connect);
        QCOMPARE(c.playList, playList);
        QCOMPARE(c.configuration, configuration);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
