#pragma once

#include <QString>

class QWidget;

// Notices a page gives without waiting for the user: safe inside an
// exchange's wait, where a dialog run with exec() would hold the exchange.
namespace PageNotice {

// A dialog with the text and OK, centred on window (when given), closed by
// the user and then deleted.
void show(const QString &text, QWidget *window);
// A short line in the status line of window, a QMainWindow; in the debug log
// otherwise.
void showStatus(QWidget *window, const QString &text);

} // namespace PageNotice
