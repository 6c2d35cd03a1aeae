#include "playlist.h"

#include "rowdelegatesupport.h"

#include <QDebug>
#include <QStandardItem>
#include <limits>

namespace {
// A device index that fits a row number of the view.
constexpr int LastAddressableRow = std::numeric_limits<signed char>::max();
// Play and delete reach the page as one byte, which it reads back unsigned:
// rows past it would name another row.
constexpr int LastByteRow = std::numeric_limits<unsigned char>::max();

void reportOutOfRange()
{
    qDebug("Wrong parameter, index is out of range");
}

// A row the page and the device can be told about; reports one they cannot.
bool addressable(int index)
{
    if (index <= LastByteRow)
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
        // A device may report any count; the lowest must not wrap round.
        cycles = cycles > -1 ? cycles - 1 : -1;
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
    return markPlaying(index);
}

int PlayList::markPlaying(int index)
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
        // The byte wraps rows 128 to 255 below zero; the page reads it back.
        if (addressable(index) && indexInRange(index))
            emit itemDeleted(static_cast<signed char>(index));
        break;
    case Pl::PlayButton:
        if (addressable(index) && markPlaying(index) == RowDone)
            emit itemPlayed(static_cast<signed char>(index));
        break;
    }
}
