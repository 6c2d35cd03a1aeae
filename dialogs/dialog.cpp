/*
 * A frameless, modal dialog that is reused for several fixed notices and for one password prompt.
 * showInMode picks a view, and setView sets the text and decides whether the line edit, the Cancel
 * button and the spacer appear. OK sends the typed password only in the prompt view. The window is
 * dragged through WindowDrag and given an outline when it paints. Every button just hides it, so
 * the same object can serve the page again.
 */
#include "dialog.h"
#include "ui_dialog.h"

#include "devicetext.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

Dialog::Dialog(QWidget *parent) : QDialog(parent), ui(new Ui::Dialog)
{
    ui->setupUi(this);
    DeviceText::makePlain(ui->label);
    setStyleSheet(QStringLiteral("color: white; background-color: rgb(48,51,68)"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    hide();
    // It is modal while shown, but it is shown with show(), so the caller carries on and learns of
    // the password through passwordEntered.
    setModal(true);
}

Dialog::~Dialog()
{
    delete ui;
}

void Dialog::showInMode(DialogMode mode)
{
    switch (mode) {
    case UnconnectMode:
        showUnconnectView();
        break;
    case PasswordInputMode:
        showPasswordInputView();
        break;
    case WrongPasswordMode:
        showWrongPasswordView();
        break;
    case FileSendErrorMode:
        showFileSendErrorView();
        break;
    case WillRestartMode:
        showWillRestartView();
        break;
    case HotspotKeyConfirmMode:
        showHotspotKeyConfirmView();
        break;
    default:
        // An unknown mode returns before mMode is set, so the dialog keeps its last mode and is
        // not shown by this call.
        qDebug() << "invalid input dialog mode";
        return;
    }
    mMode = mode;
    show();
    // Typing the password should need no click first.
    if (mode == PasswordInputMode) {
        activateWindow();
        ui->lineEdit->setFocus();
    }
}

void Dialog::dialogClose()
{
    hide();
}

void Dialog::setView(bool passwordLine, bool cancel, bool spacer, const QString &text,
                     Qt::Alignment alignment)
{
    if (passwordLine) {
        // A password typed for one device must not be offered to the next.
        ui->lineEdit->clear();
        ui->lineEdit->show();
    } else {
        ui->lineEdit->hide();
    }
    ui->btn_cancel->setVisible(cancel);
    // The spacer is 60 by 20 pixels in the prompt view and shrinks to nothing otherwise;
    // invalidate makes the layout take the new size.
    ui->horizontalSpacer->changeSize(spacer ? 60 : 0, spacer ? 20 : 0, QSizePolicy::Minimum,
                                     QSizePolicy::Minimum);
    ui->horizontalLayout->invalidate();
    ui->btn_ok->setFixedSize(80, 35);
    ui->label->setText(text);
    ui->label->setAlignment(alignment);
}

void Dialog::showUnconnectView()
{
    setView(false, false, false, tr("Connect failed, please check the network!"),
            Qt::AlignLeft | Qt::AlignVCenter);
}

void Dialog::showPasswordInputView()
{
    setView(true, true, true, tr("Please input the password:"), Qt::AlignLeft | Qt::AlignVCenter);
}

void Dialog::showWrongPasswordView()
{
    setView(false, false, false, tr("Wrong password!"), Qt::AlignHCenter | Qt::AlignVCenter);
}

void Dialog::showFileSendErrorView()
{
    setView(false, false, false, tr("An error occured in file sending process!"),
            Qt::AlignHCenter | Qt::AlignVCenter);
}

void Dialog::showWillRestartView()
{
    setView(false, false, false, tr("Update completed, the device will restart"),
            Qt::AlignHCenter | Qt::AlignVCenter);
}

void Dialog::showHotspotKeyConfirmView()
{
    setView(false, true, false,
            tr("After changed the key,please use the new key to connect device.While use the "
               "default key to connect cloud.If you want to reset the key,please press the "
               "AP/STA button behind the device for 6 seconds.Are you confirm to change the key?"),
            Qt::AlignHCenter | Qt::AlignVCenter);
}

void Dialog::mousePressEvent(QMouseEvent *event)
{
    // For this top-level window pos() is in screen coordinates, like globalPos(), so the offset
    // recorded here stays valid for move().
    mDrag.press(pos(), event->globalPos());
}

void Dialog::mouseMoveEvent(QMouseEvent *event)
{
    move(mDrag.windowPos(event->globalPos()));
}

void Dialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // Frameless and as dark as the page below it: a thin outline keeps it apart.
    QPainter painter(this);
    painter.setPen(QColor(84, 89, 120));
    // adjusted(0, 0, -1, -1) keeps the one-pixel outline inside the widget; drawing the full rect
    // would push the right and bottom edges out of view.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Dialog::on_pushButton_clicked()
{
    hide();
}

void Dialog::on_btn_cancel_clicked()
{
    hide();
}

void Dialog::on_btn_ok_clicked()
{
    // The dialog hides first; only the prompt view emits, and it passes the text as typed, which
    // may be empty.
    hide();
    if (mMode == PasswordInputMode)
        emit passwordEntered(ui->lineEdit->text());
}
