/*
 * Declares a modal dialog built on the uic-generated Ui::MyDialog form, switched between notice,
 * question and text-prompt layouts by the three setAs...Mode calls, which the Mode enum names. The
 * mouse press and move overrides, with the three stored points, let the window be dragged by the
 * mouse.
 */
#pragma once

#include <QDialog>
#include <QPoint>

namespace Ui {
class MyDialog;
}

// Blocking notice, question or text prompt, run with exec().
class MyDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(MyDialog)

public:
    explicit MyDialog(QWidget *parent = nullptr);
    ~MyDialog() override;

    void setAsInfoMode(const QString &text);
    void setAsConfirmMode(const QString &text);
    void setAsInputMode(const QString &text);
    void setLabelMinHorizontaSie(int width, int height);
    void resetStyleSheet();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void on_btn_close_clicked();
    void on_btn_cancel_clicked();
    void on_btn_ok_clicked();

private:
    enum Mode : int
    {
        InfoMode = 0,
        ConfirmMode = 1,
        InputMode = 2,
    };

    Ui::MyDialog *ui = nullptr;
    Mode mMode = InfoMode;
    QPoint mWindowPos;
    QPoint mMousePos;
    QPoint mDragOffset;
};
