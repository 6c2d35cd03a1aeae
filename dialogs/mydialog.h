#pragma once

#include "windowdrag.h"

#include <QDialog>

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
    void resizeEvent(QResizeEvent *event) override;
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

    // OK is in every mode; the input line and Cancel are the mode's.
    void setView(Mode mode, const QString &text, Qt::Alignment alignment, bool inputLine,
                 bool cancel);

    Ui::MyDialog *ui = nullptr;
    Mode mMode = InfoMode;
    WindowDrag mDrag;
};
