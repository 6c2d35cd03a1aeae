/*
 * A frameless, translucent dialog that reuses one form in three modes. Info shows only OK, confirm
 * adds Cancel, and input also shows the line edit; each mode setter sets the label text and
 * alignment. With no title bar, dragging anywhere on the dialog moves it.
 */
#include "mydialog.h"
#include "ui_mydialog.h"

#include <QDebug>
#include <QMouseEvent>

MyDialog::MyDialog(QWidget *parent) : QDialog(parent), ui(new Ui::MyDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Only the rounded frame is painted; the corners stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    adjustSize();
    ui->frame->adjustSize();
    ui->label->setWordWrap(true);
    ui->label->adjustSize();
    ui->label->setScaledContents(true);
    resetStyleSheet();
}

MyDialog::~MyDialog()
{
    delete ui;
}

void MyDialog::setAsInfoMode(const QString &text)
{
    ui->label->setText(text);
    ui->label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ui->lineEdit->hide();
    ui->btn_cancel->hide();
    ui->btn_ok->show();
    mMode = InfoMode;
}

void MyDialog::setAsConfirmMode(const QString &text)
{
    ui->label->setText(text);
    ui->label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ui->lineEdit->hide();
    ui->btn_cancel->show();
    ui->btn_ok->show();
    mMode = ConfirmMode;
}

void MyDialog::setAsInputMode(const QString &text)
{
    ui->label->setText(text);
    ui->label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->lineEdit->show();
    ui->btn_cancel->show();
    ui->btn_ok->show();
    mMode = InputMode;
}

void MyDialog::setLabelMinHorizontaSie(int width, int height)
{
    ui->label->setMinimumSize(width, height);
}

void MyDialog::resetStyleSheet()
{
    // Reapplies the current mode with an empty text, so the label is cleared and the buttons match
    // mMode.
    switch (mMode) {
    case InfoMode:
        setAsInfoMode(QString());
        break;
    case ConfirmMode:
        setAsConfirmMode(QString());
        break;
    case InputMode:
        setAsInputMode(QString());
        break;
    }
}

void MyDialog::mousePressEvent(QMouseEvent *event)
{
    mWindowPos = pos();
    mMousePos = event->globalPos();
    // The offset keeps the grabbed point under the cursor: with the window at (100,100) and a
    // press at (150,120), the offset is (50,20), so moving the cursor to (300,200) puts the window
    // at (250,180).
    mDragOffset = mMousePos - mWindowPos;
}

void MyDialog::mouseMoveEvent(QMouseEvent *event)
{
    move(event->globalPos() - mDragOffset);
}

void MyDialog::on_btn_close_clicked()
{
    reject();
}

void MyDialog::on_btn_cancel_clicked()
{
    reject();
}

void MyDialog::on_btn_ok_clicked()
{
    accept();
    // The label is logged after accept() has set the result.
    qDebug().noquote() << "label content: " + ui->label->text();
}
