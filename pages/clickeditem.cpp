/*
 * Remembers a clicked row by both index and name so a deferred action can find the same item again
 * or, when it has vanished, tell the user through a non-blocking page notice.
 */
#include "clickeditem.h"

#include "devicetext.h"
#include "pagenotice.h"

#include <QCoreApplication>
#include <QDebug>

ClickedItem::ClickedItem(const QStringList &names, int row)
    : mName(names.value(rowOf(row))), mRow(rowOf(row))
{
}

int ClickedItem::rowIn(const QStringList &names) const
{
    if (mName.isEmpty())
        return -1;
    // The remembered index is tried first; if the list shifted, the first row with that name is
    // used.
    if (mRow >= 0 && mRow < names.size() && names.at(mRow) == mName)
        return mRow;
    return names.indexOf(mName);
}

void ClickedItem::reportGone(QWidget *window) const
{
    qDebug() << "clicked item is gone, nothing done:" << mName;
    reportGone(DeviceText::isolated(mName), window);
}

void ClickedItem::reportGone(const QString &shown, QWidget *window)
{
    PageNotice::show(
        QCoreApplication::translate("ClickedItem", "%1 is no longer there; nothing was done.")
            .arg(shown),
        window);
}
