/*
 * Notices that never block the caller. show() returns at once with a self-deleting info dialog,
 * and showStatus() logs the text and also puts it in the window's status bar when that window is a
 * QMainWindow.
 */
#include "pagenotice.h"

#include "dialogposition.h"
#include "mydialog.h"

#include <QDebug>
#include <QMainWindow>
#include <QStatusBar>

namespace {
// How long a status message stays visible: 5000 ms, after which the status bar clears it.
constexpr int kStatusShownMs = 5000;
}

namespace PageNotice {

void show(const QString &text, QWidget *window)
{
    auto *notice = new MyDialog;
    // The dialog is never exec()'d, so deleting it on close is the only thing that frees it.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setAsInfoMode(text);
    notice->setGeometry(0, 0, 350, 120);
    if (window)
        notice->move(dialogPosition(*window));
    notice->show();
}

void showStatus(QWidget *window, const QString &text)
{
    qDebug().noquote() << "status:" << text;
    if (auto *main = qobject_cast<QMainWindow *>(window))
        main->statusBar()->showMessage(text, kStatusShownMs);
}

} // namespace PageNotice
