/*
 * Keeps the device's video files twice: as VideoItem values in mItems and as rows of the view's
 * own QStandardItemModel built by RowRecord::newItem. Both are kept in the same order, so one row
 * number indexes both. The delegate paints the rows from those records and reports button clicks
 * with a row number. onItemButtonClicked either flips a tick by rebuilding that row's record, or
 * asks the user before announcing a deletion through itemDeleted.
 */
#include "videolist.h"

#include "clickeditem.h"
#include "devicetext.h"

#include "rowdelegatesupport.h"

#include <QDebug>
#include <QStandardItem>
#include <limits>

VideoList::VideoList(QWidget *parent) : QListView(parent)
{
    // Registered by name so these types can travel through queued signal connections.
    qRegisterMetaType<VideoItem>("VideoItem");
    qRegisterMetaType<Vl::VideoListItemButton>("Vl::VideoListItemButton");

    setItemDelegate(&mDelegate);
    setModel(&mModel);

    connect(&mDelegate, &VideoListDelegate::itemButtonClicked, this,
            &VideoList::onItemButtonClicked);
    RowDelegateSupport::pointOverTargets(this, &mDelegate, &VideoListDelegate::itemButtonEntered,
                                         &VideoListDelegate::itemButtonLeaved);
}

void VideoList::clear()
{
    // Both are emptied together so model rows keep matching mItems indexes.
    mItems.clear();
    mModel.clear();
}

void VideoList::addItem(const VideoItem &item)
{
    mItems.append(item);
    // Appending to both at the same position keeps model row i equal to mItems[i].
    mModel.appendRow(RowRecord::newItem(item));
}

void VideoList::addItems(const QList<VideoItem> &items)
{
    mItems.append(items);
    for (const VideoItem &item : items)
        mModel.appendRow(RowRecord::newItem(item));
}

QList<VideoItem> VideoList::selectedItems() const
{
    QList<VideoItem> selected;
    for (const VideoItem &item : mItems) {
        if (item.selected)
            selected.append(item);
    }
    return selected;
}

void VideoList::onItemButtonClicked(Vl::VideoListItemButton button, int index)
{
    // Drops a row number the delegate reported that mItems no longer holds.
    if (index < 0 || index >= mItems.size()) {
        qDebug("onItemButtonClicked parameter index error, return");
        return;
    }

    switch (button) {
    case Vl::CheckBoxButton:
        mItems[index].selected = !mItems[index].selected;
        // The whole row record is replaced because the delegate reads the tick from the record,
        // not from mItems; setting only mItems would not change what is drawn.
        mModel.setItem(index, RowRecord::newItem(mItems.at(index)));
        break;
    case Vl::DeleteButton: {
        // The page receives the row as one byte and reads it back unsigned;
        // a row beyond it would name another file.
        if (index > std::numeric_limits<unsigned char>::max()) {
            qDebug("onItemButtonClicked parameter index error, return");
            return;
        }
        // The name is kept so the row can be checked again once the question is answered.
        const QString name = mItems.at(index).name;
        const QString text = tr("Are you sure to delete ") + DeviceText::isolated(name);
        if (DeviceText::askYesCancel(text)) {
            // The list may have been let go of while the question was open
            // (another device is being connected): the row is not this file.
            if (index >= mItems.size() || mItems.at(index).name != name) {
                ClickedItem::reportGone(DeviceText::isolated(name), window());
                return;
            }
            qDebug().noquote() << QStringLiteral("confirm to delete file %1").arg(index);
            // Example: row 200 is sent as signed char -56, and a receiver reading it unsigned gets
            // 200 back.
            emit itemDeleted(static_cast<signed char>(index));
        } else {
            qDebug("cancel delete");
        }
        break;
    }
    }
}
