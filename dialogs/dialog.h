/*
 * Declares the page dialog that shows one fixed view at a time, chosen by a DialogMode, and
 * reports a typed password through its passwordEntered signal.
 */
#pragma once

#include "dialogmode.h"
#include "windowdrag.h"

#include <QDialog>

namespace Ui {
class Dialog;
}

// Long-lived notice and password prompt of a page; shown without blocking.
class Dialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(Dialog)

public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    void showInMode(DialogMode mode);
    void dialogClose();

signals:
    // Emitted once for each OK in the password view, after the dialog has hidden.
    void passwordEntered(QString password);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void on_pushButton_clicked();
    void on_btn_cancel_clicked();
    void on_btn_ok_clicked();

private:
    void showUnconnectView();
    void showPasswordInputView();
    void showWrongPasswordView();
    void showFileSendErrorView();
    void showWillRestartView();
    void showHotspotKeyConfirmView();
    void setView(bool passwordLine, bool cancel, bool spacer, const QString &text,
                 Qt::Alignment alignment);

    Ui::Dialog *ui = nullptr;
    // The last mode shown; it is 0 before any, a value no view has, so OK emits nothing then.
    int mMode = 0;
    WindowDrag mDrag;
};
