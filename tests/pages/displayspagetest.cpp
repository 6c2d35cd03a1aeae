/*
 * Drives the Displays page as a user would, through synthesized mouse clicks, key presses and
 * drag-and-drop events, and returns a bool that says whether the step could be carried out. Rows
 * are found by address in the page's model and mapped through its filter to the table, so a row
 * that is not shown cannot be clicked or edited. Checking what the step changed is left to the
 * caller.
 */
#include "displayspagetest.h"

#include "displaysfilter.h"
#include "displaysmodel.h"
#include "page_displays.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

namespace DisplaysPageTest {

namespace {

// Turns an address into the filter's index for that cell. An unknown address gives an invalid
// index, which callers read as a row that is not shown.
QModelIndex shownIndex(Page_Displays &page, const QString &address, int column)
{
    const int row = page.model()->rowOf(address);
    if (row < 0)
        return QModelIndex();
    return page.filter()->mapFromSource(page.model()->index(row, column));
}

} // namespace

bool clickRow(Page_Displays &page, const QString &address, bool add)
{
    const QModelIndex index = shownIndex(page, address, DisplaysModel::AddressColumn);
    if (!index.isValid())
        return false;
    QTableView *table = page.table();
    // Scrolled into view first, so the centre of its rectangle lies inside the viewport and the
    // click lands on the row.
    table->scrollTo(index);
    const QPoint at = table->visualRect(index).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, add ? Qt::ControlModifier : Qt::NoModifier,
                      at);
    return true;
}

bool selectRows(Page_Displays &page, const QStringList &addresses)
{
    for (int i = 0; i < addresses.size(); ++i) {
        // Only the first click is plain, which replaces any earlier selection; each later click
        // holds Ctrl to add to it.
        if (!clickRow(page, addresses.at(i), i > 0))
            return false;
    }
    QStringList selected = page.selectedAddresses();
    QStringList wanted = addresses;
    // Both lists are sorted, so neither the order of the clicks nor the order of the page's
    // selection matters.
    selected.sort();
    wanted.sort();
    return selected == wanted;
}

bool clickButton(QWidget &parent, const char *name)
{
    auto *button = parent.findChild<QPushButton *>(QLatin1String(name));
    // A hidden or disabled button counts as a failed step, not as a click that does nothing.
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool dropFiles(Page_Displays &page, const QStringList &files)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    const QPoint at = page.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &enter);
    // As in a real drag, the drop is sent only if the page accepted the enter event; the mime data
    // on the stack outlives both events.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &drop);
    return drop.isAccepted();
}

bool editTags(Page_Displays &page, const QString &address, const QString &text)
{
    const QModelIndex index = shownIndex(page, address, DisplaysModel::TagsColumn);
    if (!index.isValid())
        return false;
    QTableView *table = page.table();
    const QPoint at = table->visualRect(index).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The cell's editor; one closed before may still wait for deletion.
    QLineEdit *editor = nullptr;
    for (QLineEdit *e : table->viewport()->findChildren<QLineEdit *>()) {
        if (e->isVisible())
            editor = e;
    }
    if (!editor)
        return false;
    // Selecting all first makes the typed text replace the old tags instead of being inserted
    // among them.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // A guarded pointer, because Return may close the editor and delete it.
    const QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The text is handed over once the editor has closed, and the table is
    // read again after that.
    if (!QTest::qWaitFor([&open] { return open.isNull() || !open->isVisible(); }, 5000))
        return false;
    const QStringList before = page.model()->row(address)->entry.tags;
    // The table may already show the new tags: a wait that ends without a
    // change is no failure, the caller checks what is shown.
    static_cast<void>(
        QTest::qWaitFor([&] { return page.model()->row(address)->entry.tags != before; }, 500));
    return true;
}

QStringList shownAddresses(Page_Displays &page)
{
    QStringList list;
    for (int i = 0; i < page.filter()->rowCount(); ++i)
        list << page.filter()->index(i, 0).data(DisplaysModel::AddressRole).toString();
    return list;
}

} // namespace DisplaysPageTest
