#pragma once

#include "dialog.h"
#include "widgettest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Helpers the page tests share: the window's notices and password prompt,
// and the size limits of a page's form.

// The text of the notice on screen: the one visible Dialog; empty when there
// is none, or more than one (two at once is a fault of its own).
inline QString noticeText()
{
    Dialog *d = visibleTopLevel<Dialog>();
    return d ? child<QLabel>(d, "label")->text() : QString();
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
