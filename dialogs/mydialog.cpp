#include "mydialog.h"
#include "ui_mydialog.h"

#include "devicetext.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>

namespace {

// The frame's corner radius in the form.
constexpr qreal kCornerRadius = 10;

} // namespace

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
    // Callers may put a device's names into the text.
    DeviceText::makePlain(ui->label);
    resetStyleSheet();
}

MyDialog::~MyDialog()
{
    delete ui;
}

void MyDialog::setAsInfoMode(const QString &text)
{
    setView(InfoMode, text, Qt::AlignHCenter | Qt::AlignVCenter, false, false);
}

void MyDialog::setAsConfirmMode(const QString &text)
{
    setView(ConfirmMode, text, Qt::AlignHCenter | Qt::AlignVCenter, false, true);
}

void MyDialog::setAsInputMode(const QString &text)
{
    setView(InputMode, text, Qt::AlignLeft | Qt::AlignVCenter, true, true);
}

void MyDialog::setView(Mode mode, const QString &text, Qt::Alignment alignment, bool inputLine,
                       bool cancel)
{
    ui->label->setText(text);
    ui->label->setAlignment(alignment);
    ui->lineEdit->setVisible(inputLine);
    ui->btn_cancel->setVisible(cancel);
    ui->btn_ok->show();
    mMode = mode;
}

void MyDialog::setLabelMinHorizontaSie(int width, int height)
{
    ui->label->setMinimumSize(width, height);
}

void MyDialog::resetStyleSheet()
{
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

void MyDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The see-through corners need a compositing window manager; without
    // one (a bare X server, many kiosks) they are painted black. The window
    // itself is cut to the frame's rounded shape instead.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void MyDialog::mousePressEvent(QMouseEvent *event)
{
    mDrag.press(pos(), event->globalPos());
}

void MyDialog::mouseMoveEvent(QMouseEvent *event)
{
    move(mDrag.windowPos(event->globalPos()));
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
    qDebug().noquote() << "label content: " + ui->label->text();
}
