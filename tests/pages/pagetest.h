#pragma once

#include "connectresult.h"
#include "dialog.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "page_deviceconnection.h"
#include "shortlinktimings.h"
#include "widgettest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Helpers the page tests share: the main window and its connection page,
// the notices and password prompt, and the size limits of a page's form.

// The main window on screen, its connection page, and the results of the
// connections tried from it; the link's short waits while it lives.
struct ShownMainWindow
{
    ShortLinkTimings timings;
    MainWindow window;
    Page_DeviceConnection *connection =
        child<Page_DeviceConnection>(&window, "page_deviceConnection");
    QSignalSpy results{MainController::getInstance(), &MainController::connectToDeviceEnd};

    ShownMainWindow() { window.show(); }
};

// Connects from the connection page in normal mode to a device of `model`,
// clicking where a user clicks.
inline void connectInNormalMode(QWidget *connection, const QString &model)
{
    QTest::mouseClick(child<QPushButton>(connection, "btn_normalMode"), Qt::LeftButton);
    child<QComboBox>(connection, "comboBox_deviceType_ap")->setCurrentText(model);
    QTest::mouseClick(child<QPushButton>(connection, "normalBtn_connect"), Qt::LeftButton);
}

// The text of the notice on screen: the one visible Dialog; empty when there
// is none, or more than one (two at once is a fault of its own).
inline QString noticeText()
{
    Dialog *d = visibleTopLevel<Dialog>();
    return d ? child<QLabel>(d, "label")->text() : QString();
}

// Hides the notices a test left on screen, so that the next test starts
// with none.
inline void hideNotices()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<Dialog *>(w))
            w->hide();
}

// Types into the password prompt, which must be up and empty, and presses OK.
inline void enterPassword(const QString &password)
{
    Dialog *d = visibleTopLevel<Dialog>();
    QVERIFY(d);
    QCOMPARE(child<QLabel>(d, "label")->text(), QStringLiteral("Please input the password:"));
    QLineEdit *line = child<QLineEdit>(d, "lineEdit");
    QCOMPARE(line->text(), QString());
    QTest::keyClicks(line, password);
    QTest::mouseClick(child<QPushButton>(d, "btn_ok"), Qt::LeftButton);
}

// The form's widget of that name exists and keeps these size limits.
inline void expectSizeLimits(QWidget *form, const QString &name, const QSize &minimum,
                             const QSize &maximum)
{
    auto *widget = form->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->minimumSize(), minimum);
    QCOMPARE(widget->maximumSize(), maximum);
}

// Connects in net mode to the first device a search finds, which asks for
// a password: `password` is typed into the prompt; the attempt succeeds.
inline void connectFromSearch(ShownMainWindow &w, const QString &password)
{
    QTest::mouseClick(child<QPushButton>(w.connection, "btn_netMode"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w.connection, "btn_search"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w.connection, "netBtn_connect"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.results.count(), 1, 10000);
    QCOMPARE(w.results.at(0).at(0).toInt(), int(ConnectResult::PasswordNeeded));
    enterPassword(password);
    QTRY_COMPARE_WITH_TIMEOUT(w.results.count(), 2, 10000);
    QCOMPARE(w.results.at(1).at(0).toInt(), int(ConnectResult::Connected));
}
