/*
 * A list view over its own QStandardItemModel and MultiListsDelegate. mNames is kept in step with
 * the model's rows so names can be read without the model, and a row number is the device's
 * playlist index. The delegate's hover signals switch the cursor, and its presses pass on
 * unchanged as itemButtonPressed.
 */
#include "multilist.h"

#include <QDebug>
#include <QStandardItem>

MultiList::MultiList(QWidget *parent) : QListView(parent)
{
    // Lets the enum travel through queued signal connections.
    qRegisterMetaType<Ml::MultiListsButton>("Ml::MultiListsButton");

    setModel(&mModel);
    setItemDelegate(&mDelegate);

    connect(&mDelegate, &MultiListsDelegate::multiListsButtonEntered, this,
            [this] { setCursor(Qt::PointingHandCursor); });
    connect(&mDelegate, &MultiListsDelegate::multiListsButtonLeaved, this,
            [this] { setCursor(Qt::ArrowCursor); });
    connect(&mDelegate, &MultiListsDelegate::multiListsButtonPressed, this,
            &MultiList::itemButtonPressed);
}

void MultiList::addItem(const QString &name)
{
    mNames.append(name);
    mModel.appendRow(RowRecord::newItem(name));
}

void MultiList::addItems(const QStringList &names)
{
    mNames.append(names);
    for (const QString &name : names)
        mModel.appendRow(RowRecord::newItem(name));
}

void MultiList::refresh(const QStringList &names)
{
    clear();
    addItems(names);
}

void MultiList::clear()
{
    mNames.clear();
    mModel.clear();
}

void MultiList::deleteItem(const signed char &index)
{
    // Both steps are guarded: removeRow on a missing row does nothing, so an out-of-range index
    // changes neither list.
    if (index >= 0 && index < mNames.size())
        mNames.removeAt(index);
    mModel.removeRow(index);
}

bool MultiList::contains(const QString &name) const
{
    qDebug() << "multi list: " << mNames;
    return mNames.contains(name, Qt::CaseSensitive);
}

QString MultiList::playListName(const signed char &index) const
{
    if (index >= 0 && index < mNames.size())
        return mNames.at(index);
    qDebug("index out of range");
    return QString();
}

void MultiList::setUsingItem(const signed char &index)
{
    mDelegate.setCurrPlayListIndex(index);
    // The targets move with the row in use; what is drawn must follow at once.
    viewport()->update();
}
