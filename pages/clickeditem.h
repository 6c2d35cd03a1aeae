#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The row a user clicked, known by its name. An action held back until the
// running exchange is over finds its row again by that name: the list may
// have been read again meanwhile, and the same index may hold another item.
class ClickedItem
{
public:
    ClickedItem(const QStringList &names, int row);

    // Rows reach the pages as one signed byte: rows 128 to 255 arrive below
    // zero.
    static int rowOf(int signalled) { return static_cast<unsigned char>(signalled); }

    const QString &name() const { return mName; }
    // The row that holds the item now: the clicked one if it still does,
    // else the first of that name; -1 when it is gone.
    int rowIn(const QStringList &names) const;
    // Tells the user, without blocking, that the item is gone and nothing
    // was done.
    void reportGone(QWidget *window) const;
    // The same for a thing the page names itself (`shown` is ready to show).
    static void reportGone(const QString &shown, QWidget *window);

private:
    QString mName;
    int mRow = -1;
};
