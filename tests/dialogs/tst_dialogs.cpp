/*
 * Tests two frameless dialog classes. MyDialog is switched between its info, confirm and input
 * modes by setters. Dialog is shown through showInMode with a DialogMode value. Each test finds
 * child widgets by object name through child<T>, then checks which of them are shown, the label's
 * text and alignment, the button row layout, the window mask, the exec() result, the
 * passwordEntered signal and dragging with the mouse.
 */
#include "dialog.h"
#include "mydialog.h"

#include "widgettest.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QtTest>

#include <functional>

namespace {

// Shown to the user, whether or not the dialog itself is on screen now.
bool shownIn(QWidget *w, QWidget *dialog)
{
    // isVisibleTo asks whether the widget would show once the dialog shows, so these checks also
    // hold for a dialog that was never shown.
    return w->isVisibleTo(dialog);
}

// Both local and global coordinates are filled in, as for a real event, and sendEvent delivers the
// event before returning, so the dialog's position can be checked right after the call.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    const QPoint global = target->mapToGlobal(local);
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // A MyDialog that has just been constructed shows only OK with an empty label, and is already
    // frameless, see-through and word-wrapping.
    void myDialogStartsInInfoModeEmpty()
    {
        MyDialog dialog;
        QCOMPARE(child<QLabel>(&dialog, "label")->text(), QString());
        QVERIFY(shownIn(child<QPushButton>(&dialog, "btn_ok"), &dialog));
        QVERIFY(!shownIn(child<QPushButton>(&dialog, "btn_cancel"), &dialog));
        QVERIFY(!shownIn(child<QLineEdit>(&dialog, "lineEdit"), &dialog));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(child<QLabel>(&dialog, "label")->wordWrap());
    }

    // Regression: shown without a compositing window manager (the notice
    // "Connect failed" on a bare X server) the see-through corners came out
    // as black squares. The window is cut to the rounded frame, at every
    // size it is given.
    void myDialogCornersCut_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("the notices' size") << QSize(360, 120);
        QTest::newRow("the smallest") << QSize(200, 80);
        QTest::newRow("resized later") << QSize(350, 250);
    }
    void myDialogCornersCut()
    {
        QFETCH(QSize, size);
        MyDialog dialog;
        dialog.setAsInfoMode(QStringLiteral("Connect failed, please check the network!"));
        // The dialog starts at 300x100 and is resized only after it is on screen, so the mask has
        // to follow a later resize as well as the first size.
        dialog.setGeometry(QRect(QPoint(40, 40), QSize(300, 100)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.resize(size);
        // The resize of a shown window can take effect later, through the window system, so the
        // new size is polled for.
        QTRY_COMPARE(dialog.size(), size);
        // With 360x120, w=359 and h=119, so (0,0), (359,0), (0,119), (359,119), (1,1) and
        // (358,118) must be cut, while (179,0), (0,59), (179,59), (359,59), (179,119) and (10,10)
        // must be kept. The rounding is therefore deep enough to remove (1,1) but shallow enough
        // to keep (10,10) and every edge midpoint.
        const QRegion shape = dialog.mask();
        const int w = size.width() - 1;
        const int h = size.height() - 1;
        for (const QPoint &corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h),
                                     QPoint(1, 1), QPoint(w - 1, h - 1)})
            QVERIFY2(!shape.contains(corner),
                     qPrintable(QStringLiteral("%1,%2 is shown").arg(corner.x()).arg(corner.y())));
        for (const QPoint &inside : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w / 2, h / 2),
                                     QPoint(w, h / 2), QPoint(w / 2, h), QPoint(10, 10)})
            QVERIFY2(shape.contains(inside),
                     qPrintable(QStringLiteral("%1,%2 is cut").arg(inside.x()).arg(inside.y())));
    }

    void myDialogModes_data()
    {
        // mode is 0 for info, 1 for confirm and 2 for input. horizontal is the label alignment
        // expected, and only input mode aligns the label to the left.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("input");
        QTest::addColumn<int>("horizontal");
        QTest::newRow("info") << 0 << false << false << int(Qt::AlignHCenter);
        QTest::newRow("confirm") << 1 << true << false << int(Qt::AlignHCenter);
        QTest::newRow("input") << 2 << true << true << int(Qt::AlignLeft);
    }

    void myDialogModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, cancel);
        QFETCH(bool, input);
        QFETCH(int, horizontal);
        MyDialog dialog;
        // Start from a different mode so that every setter has to change something.
        if (mode == 2)
            dialog.setAsConfirmMode(QStringLiteral("before"));
        else
            dialog.setAsInputMode(QStringLiteral("before"));
        const QString text = QStringLiteral("Confirm to delete all the videos?");
        switch (mode) {
        case 0:
            dialog.setAsInfoMode(text);
            break;
        case 1:
            dialog.setAsConfirmMode(text);
            break;
        default:
            dialog.setAsInputMode(text);
            break;
        }
        QLabel *label = child<QLabel>(&dialog, "label");
        QCOMPARE(label->text(), text);
        // Only the horizontal alignment bits are compared, so any vertical flag set on the label
        // does not matter.
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), horizontal);
        QVERIFY(shownIn(child<QPushButton>(&dialog, "btn_ok"), &dialog));
        QCOMPARE(shownIn(child<QPushButton>(&dialog, "btn_cancel"), &dialog), cancel);
        QCOMPARE(shownIn(child<QLineEdit>(&dialog, "lineEdit"), &dialog), input);

        // Resetting keeps the mode and empties the text.
        dialog.resetStyleSheet();
        QCOMPARE(label->text(), QString());
        QCOMPARE(shownIn(child<QPushButton>(&dialog, "btn_cancel"), &dialog), cancel);
        QCOMPARE(shownIn(child<QLineEdit>(&dialog, "lineEdit"), &dialog), input);
    }

    void myDialogLabelMinimum()
    {
        MyDialog dialog;
        // setLabelMinHorizontaSie takes a width and then a height and applies them as the label's
        // minimum size.
        dialog.setLabelMinHorizontaSie(340, 90);
        QCOMPARE(child<QLabel>(&dialog, "label")->minimumSize(), QSize(340, 90));
    }

    void myDialogResult_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << "btn_ok" << int(QDialog::Accepted);
        QTest::newRow("cancel") << "btn_cancel" << int(QDialog::Rejected);
        QTest::newRow("close") << "btn_close" << int(QDialog::Rejected);
        QTest::newRow("escape") << "escape" << int(QDialog::Rejected);
        QTest::newRow("enter confirms") << "enter" << int(QDialog::Accepted);
    }

    void myDialogResult()
    {
        QFETCH(QString, press);
        QFETCH(int, result);
        MyDialog dialog;
        dialog.setAsConfirmMode(QStringLiteral("Are you sure?"));
        bool seen = false;
        // The callback receives the modal widget and must run while exec() is blocking, or exec()
        // would never return. seen records that the modal widget was this dialog, so a press that
        // went to another window fails the test.
        onModal([&](QWidget *modal) {
            seen = modal == &dialog;
            if (press == QLatin1String("escape"))
                QTest::keyClick(modal, Qt::Key_Escape);
            else if (press == QLatin1String("enter"))
                QTest::keyClick(modal, Qt::Key_Return);
            else
                QTest::mouseClick(modal->findChild<QPushButton *>(press), Qt::LeftButton);
        });
        // Accepting logs the label text as a debug message. ignoreMessage makes the test fail if
        // that message is missing, so this also checks that the text is logged on accept.
        if (press == QLatin1String("btn_ok") || press == QLatin1String("enter"))
            QTest::ignoreMessage(QtDebugMsg, "label content: Are you sure?");
        QCOMPARE(dialog.exec(), result);
        QVERIFY(seen);
    }

    void dialogViews_data()
    {
        // mode holds a DialogMode value from 1 to 6. spacerWidth is the expected width of the
        // spacer in the button row, and it is non-zero only in the password view.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<bool>("input");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("spacerWidth");
        QTest::newRow("unconnect") << 1 << "Connect failed, please check the network!"
                                   << int(Qt::AlignLeft) << false << false << 0;
        QTest::newRow("password") << 2 << "Please input the password:" << int(Qt::AlignLeft) << true
                                  << true << 60;
        QTest::newRow("wrong password")
            << 3 << "Wrong password!" << int(Qt::AlignHCenter) << false << false << 0;
        QTest::newRow("file send error") << 4 << "An error occured in file sending process!"
                                         << int(Qt::AlignHCenter) << false << false << 0;
        QTest::newRow("will restart") << 5 << "Update completed, the device will restart"
                                      << int(Qt::AlignHCenter) << false << false << 0;
        QTest::newRow("hotspot key")
            << 6
            << "After changed the key,please use the new key to connect device.While use the "
               "default key to connect cloud.If you want to reset the key,please press the "
               "AP/STA button behind the device for 6 seconds.Are you confirm to change the key?"
            << int(Qt::AlignHCenter) << false << true << 0;
    }

    void dialogViews()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(int, horizontal);
        QFETCH(bool, input);
        QFETCH(bool, cancel);
        QFETCH(int, spacerWidth);
        Dialog dialog;
        QVERIFY(dialog.isHidden());
        // A Dialog is modal and frameless from construction, and stays hidden until showInMode is
        // called.
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        // Come from the opposite view so that every element has to be switched.
        dialog.showInMode(mode == PasswordInputMode ? HotspotKeyConfirmMode : PasswordInputMode);
        dialog.showInMode(DialogMode(mode));
        QVERIFY(dialog.isVisible());
        QLabel *label = child<QLabel>(&dialog, "label");
        QCOMPARE(label->text(), text);
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), horizontal);
        QCOMPARE(child<QLineEdit>(&dialog, "lineEdit")->isVisible(), input);
        QPushButton *cancelButton = child<QPushButton>(&dialog, "btn_cancel");
        QPushButton *okButton = child<QPushButton>(&dialog, "btn_ok");
        QCOMPARE(cancelButton->isVisible(), cancel);
        QVERIFY(okButton->isVisible());
        // OK keeps the same 80x35 size in every view.
        QCOMPARE(okButton->size(), QSize(80, 35));
        // The button row is the horizontal layout inside the child named "widget". If the row
        // holds several spacers, the loop below keeps the last one.
        auto *row = child<QWidget>(&dialog, "widget")->findChild<QHBoxLayout *>();
        QVERIFY(row);
        QSpacerItem *spacer = nullptr;
        for (int i = 0; i < row->count(); ++i)
            if (row->itemAt(i)->spacerItem())
                spacer = row->itemAt(i)->spacerItem();
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint().width(), spacerWidth);
        if (cancel) {
            // Activating both layouts lays them out at once, so the button geometries are current
            // before the gap is measured.
            dialog.layout()->activate();
            row->activate();
            // Side by side, Cancel on the left; the password view keeps them 60 apart.
            const int gap = okButton->geometry().left() - cancelButton->geometry().right() - 1;
            // A negative gap would mean the buttons overlap or that OK sits left of Cancel.
            QVERIFY(gap >= 0);
            if (spacerWidth > 0)
                QCOMPARE(gap, spacerWidth);
        }
    }

    void dialogRejectsInvalidModes_data()
    {
        // All three values lie outside the range 1 to 6 used by the views.
        QTest::addColumn<int>("mode");
        QTest::newRow("0") << 0;
        QTest::newRow("7") << 7;
        QTest::newRow("-1") << -1;
    }

    void dialogRejectsInvalidModes()
    {
        QFETCH(int, mode);
        Dialog dialog;
        QSignalSpy entered(&dialog, &Dialog::passwordEntered);
        // Showing the password view and then closing it fixes the stored mode and the label text,
        // so the invalid call can be seen to change neither.
        dialog.showInMode(PasswordInputMode);
        dialog.dialogClose();
        QVERIFY(dialog.isHidden());

        // The test fails if this debug message is not logged.
        QTest::ignoreMessage(QtDebugMsg, "invalid input dialog mode");
        dialog.showInMode(DialogMode(mode));
        QVERIFY(dialog.isHidden());
        QCOMPARE(child<QLabel>(&dialog, "label")->text(),
                 QStringLiteral("Please input the password:"));

        // The stored mode is still the password mode: OK hands the entry on.
        child<QLineEdit>(&dialog, "lineEdit")->setText(QStringLiteral("abcdefgh"));
        child<QPushButton>(&dialog, "btn_ok")->click();
        QCOMPARE(entered.count(), 1);
        QCOMPARE(entered.at(0).at(0).toString(), QStringLiteral("abcdefgh"));
    }

    void passwordEntryFlow()
    {
        Dialog dialog;
        QSignalSpy entered(&dialog, &Dialog::passwordEntered);
        QLineEdit *line = child<QLineEdit>(&dialog, "lineEdit");
        // The password line hides what is typed from the moment it is constructed, before it is
        // first shown.
        QCOMPARE(line->echoMode(), QLineEdit::Password);

        dialog.showInMode(PasswordInputMode);
        QTest::keyClicks(line, QStringLiteral("12345678"));
        QTest::mouseClick(child<QPushButton>(&dialog, "btn_ok"), Qt::LeftButton);
        // One click on OK both hides the dialog and emits the typed text exactly once.
        QVERIFY(dialog.isHidden());
        QCOMPARE(entered.count(), 1);
        QCOMPARE(entered.at(0).at(0).toString(), QStringLiteral("12345678"));

        // Shown again: the earlier entry is gone.
        dialog.showInMode(PasswordInputMode);
        QCOMPARE(line->text(), QString());
        // And shown again while already visible, after typing.
        QTest::keyClicks(line, QStringLiteral("abc"));
        dialog.showInMode(PasswordInputMode);
        QCOMPARE(line->text(), QString());

        // An empty entry is passed on unchecked.
        QTest::mouseClick(child<QPushButton>(&dialog, "btn_ok"), Qt::LeftButton);
        QCOMPARE(entered.count(), 2);
        QCOMPARE(entered.at(1).at(0).toString(), QString());

        // Enter in the password line confirms, as OK does; the close button
        // (first in the form) must not take it.
        dialog.showInMode(PasswordInputMode);
        // Showing the view puts the focus in the password line, which lets keyClicks and Return
        // reach that line without a click first.
        QCOMPARE(dialog.focusWidget(), line);
        QTest::keyClicks(line, QStringLiteral("87654321"));
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(dialog.isHidden());
        QCOMPARE(entered.count(), 3);
        QCOMPARE(entered.at(2).at(0).toString(), QStringLiteral("87654321"));
    }

    void buttonsOnlyHide_data()
    {
        // "pushButton" is the object name of Dialog's close button.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("button");
        QTest::newRow("unconnect ok") << 1 << "btn_ok";
        QTest::newRow("wrong password ok") << 3 << "btn_ok";
        QTest::newRow("file send error ok") << 4 << "btn_ok";
        QTest::newRow("will restart ok") << 5 << "btn_ok";
        QTest::newRow("hotspot key ok") << 6 << "btn_ok";
        QTest::newRow("hotspot key cancel") << 6 << "btn_cancel";
        QTest::newRow("password cancel") << 2 << "btn_cancel";
        QTest::newRow("password close") << 2 << "pushButton";
        QTest::newRow("unconnect close") << 1 << "pushButton";
    }

    // In every view these buttons only hide the dialog. Even after a password is typed, Cancel and
    // close emit nothing.
    void buttonsOnlyHide()
    {
        QFETCH(int, mode);
        QFETCH(QString, button);
        Dialog dialog;
        QSignalSpy entered(&dialog, &Dialog::passwordEntered);
        dialog.showInMode(DialogMode(mode));
        if (mode == PasswordInputMode)
            QTest::keyClicks(child<QLineEdit>(&dialog, "lineEdit"), QStringLiteral("12345678"));
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(dialog.isHidden());
        QCOMPARE(entered.count(), 0);
    }

    void dragging_data()
    {
        // An empty grabOn means the press lands on the dialog itself, and otherwise on the child
        // with that name. Every mouse button drags.
        QTest::addColumn<bool>("myDialog");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("grabOn");
        QTest::addColumn<QPoint>("delta");
        QTest::newRow("Dialog left") << false << int(Qt::LeftButton) << "" << QPoint(37, 21);
        QTest::newRow("Dialog right") << false << int(Qt::RightButton) << "" << QPoint(-15, 40);
        QTest::newRow("Dialog middle on label")
            << false << int(Qt::MiddleButton) << "label" << QPoint(120, -30);
        QTest::newRow("MyDialog left") << true << int(Qt::LeftButton) << "" << QPoint(-50, -9);
        QTest::newRow("MyDialog right on label")
            << true << int(Qt::RightButton) << "label" << QPoint(64, 12);
    }

    void dragging()
    {
        QFETCH(bool, myDialog);
        QFETCH(int, button);
        QFETCH(QString, grabOn);
        QFETCH(QPoint, delta);
        // QScopedPointer deletes whichever of the two dialog classes was created when the test
        // ends.
        QScopedPointer<QDialog> dialog(myDialog ? static_cast<QDialog *>(new MyDialog)
                                                : static_cast<QDialog *>(new Dialog));
        if (myDialog)
            static_cast<MyDialog *>(dialog.data())->setAsInfoMode(QStringLiteral("Drag me"));
        else
            static_cast<Dialog *>(dialog.data())->showInMode(WrongPasswordMode);
        dialog->move(200, 150);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // The start position is read after the window is exposed, because the window system may
        // place it somewhere other than (200,150).
        const QPoint start = dialog->pos();

        QWidget *target = grabOn.isEmpty() ? dialog.data() : dialog->findChild<QWidget *>(grabOn);
        QVERIFY(target);
        // The grab point is the centre of the target, which is the dialog itself or its label.
        const QPoint grab(target->width() / 2, target->height() / 2);
        const QPoint grabGlobal = target->mapToGlobal(grab);
        const auto b = Qt::MouseButton(button);
        sendMouse(target, QEvent::MouseButtonPress, grab, b, b);
        // Two moves: the second one must still be measured from the press.
        for (const QPoint &step : {delta / 2, delta}) {
            const QPoint global = grabGlobal + step;
            // Each move reports NoButton as the event's button and b as the buttons still held, as
            // a real drag does. Once the first step has moved the dialog, mapFromGlobal yields a
            // local point that has already shifted, so only a move computed from global positions
            // against the press ends at start + delta.
            QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton,
                             b, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
        }
        // In the "Dialog left" row, for example, the dialog must end up exactly (37,21) away from
        // where it started.
        QCOMPARE(dialog->pos(), start + delta);
        // The grab point stays under the pointer.
        QCOMPARE(target->mapToGlobal(grab), grabGlobal + delta);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
