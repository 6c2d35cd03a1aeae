#include "playlist.h"

#include "rowdelegatesupport.h"

#include <QDebug>
#include <QStandardItem>
#include <limits>

namespace {
// Rows travel as signed 8-bit values to the page and the device.
constexpr int LastAddressableRow = std::numeric_limits<signed char>::max();

void reportOutOfRange()
{
    qDebug("Wrong parameter, index is out of range");
}

// A row the page and the device can be told about; reports one they cannot.
bool addressable(int index)
{
    if (index <= LastAddressableRow)
        return true;
    reportOutOfRange();
    return false;
}
} // namespace

PlayList::PlayList(QWidget *parent) : QListView(parent)
{
    qRegisterMetaType<PlayListItem>("PlayListItem");
    qRegisterMetaType<Pl::PlayListItemButton>("Pl::PlayListItemButton");

    setItemDelegate(&mDelegate);
    setModel(&mModel);

    connect(&mDelegate, &PlayListDelegate::playListItemButtonPressed, this,
            &PlayList::onItemButtonClicked);
    RowDelegateSupport::pointOverTargets(this, &mDelegate, &PlayListDelegate::playButtonEntered,
                                         &PlayListDelegate::playButtonLeaved);
}

void PlayList::setMode(PlayListDelegateMode mode)
{
    mDelegate.setMode(mode);
    viewport()->update();
}

void PlayList::clear()
{
    mItems.clear();
    mModel.clear();
    mDelegate.setPlayingItemIndex(-1);
}

void PlayList::addItem(const PlayListItem &item)
{
    mItems.append(item);
    mModel.appendRow(RowRecord::newItem(item));
}

void PlayList::addItems(const QList<PlayListItem> &items)
{
    mItems.append(items);
    for (const PlayListItem &item : items)
        mModel.appendRow(RowRecord::newItem(item));
}

int PlayList::refresh(const QString &name, const QList<PlayListItem> &items,
                      const int &playingIndex)
{
    clear();
    mName = name;
    addItems(items);
    // A device index that does not fit a row number must not wrap onto a row.
    const bool fits = playingIndex >= std::numeric_limits<signed char>::min() &&
                      playingIndex <= LastAddressableRow;
    return setPlayingItem(fits ? static_cast<signed char>(playingIndex) : -1);
}

bool PlayList::indexInRange(int index) const
{
    if (index >= 0 && index < mItems.size())
        return true;
    reportOutOfRange();
    return false;
}

void PlayList::storeRow(int index)
{
    RowRecord::store(mModel.item(index), mItems.at(index));
}

int PlayList::changeItemCycles(int index, bool increase)
{
    if (!indexInRange(index))
        return RowOutOfRange;
    int &cycles = mItems[index].cycles;
    if (increase) {
        if (cycles < std::numeric_limits<int>::max())
            ++cycles;
    } else {
        cycles = qMax(cycles - 1, -1);
    }
    storeRow(index);
    return RowDone;
}

int PlayList::changeItemIndex(int index, bool up)
{
    if (!indexInRange(index))
        return RowOutOfRange;
    const int target = up ? qMax(index - 1, 0) : qMin(index + 1, mItems.size() - 1);
    mItems.swapItemsAt(index, target);
    storeRow(index);
    storeRow(target);
    return RowDone;
}

int PlayList::setPlayingItem(signed char index)
{
    if (!indexInRange(index))
        return RowOutOfRange;
    mPlayingIndex = index;
    mDelegate.setPlayingItemIndex(index);
    mModel.setItem(index, RowRecord::newItem(mItems.at(index)));
    // The row that played before loses its marker now, not at some later repaint.
    viewport()->update();
    return RowDone;
}

int PlayList::deleteItem(signed char index)
{
    if (!indexInRange(index))
        return RowOutOfRange;
    mItems.removeAt(index);
    mModel.removeRow(index);
    return RowDone;
}

void PlayList::onItemButtonClicked(Pl::PlayListItemButton button, int index)
{
    switch (button) {
    case Pl::CyclesAddButton:
    case Pl::CyclesReduceButton:
        changeItemCycles(index, button == Pl::CyclesAddButton);
        emit changed();
        break;
    case Pl::IndexUpButton:
    case Pl::IndexDownButton:
        changeItemIndex(index, button == Pl::IndexUpButton);
        emit changed();
        break;
    case Pl::DeleteButton:
        // A row past the signed 8-bit range would reach the page as a wrong row.
        if (addressable(index) && indexInRange(index))
            emit itemDeleted(static_cast<signed char>(index));
        break;
    case Pl::PlayButton:
        if (addressable(index) && setPlayingItem(static_cast<signed char>(index)) == RowDone)
            emit itemPlayed(static_cast<signed char>(index));
        break;
    }
}
