#pragma once

#include <QString>
#include <QStringList>

class Page_Displays;
class QWidget;

// Where a user clicks on the Displays page.
namespace DisplaysPageTest {

// Clicks the row of `address` in the table (with Ctrl: adds it to the
// selection). False when the row is not shown.
bool clickRow(Page_Displays &page, const QString &address, bool add = false);
bool selectRows(Page_Displays &page, const QStringList &addresses);
// Clicks the push button of that object name inside `parent`.
bool clickButton(QWidget &parent, const char *name);
// Files dragged from a file manager and dropped onto the page.
bool dropFiles(Page_Displays &page, const QStringList &files);
// Edits the tags cell of `address` as a user does: double-click, type, Enter.
bool editTags(Page_Displays &page, const QString &address, const QString &text);
// The addresses the table shows, in its order.
QStringList shownAddresses(Page_Displays &page);

} // namespace DisplaysPageTest
