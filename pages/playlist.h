#pragma once

#include "playlistdelegate.h"
#include "playlistdelegatemode.h"
#include "playlistitem.h"
#include "playlistitembutton.h"
#include "rowrecord.h"

#include <QList>
#include <QListView>
#include <QStandardItemModel>
#include <QString>

// The rows of one playlist. The view owns its records: cycle changes and moves
// apply at once and are announced with changed(); play and delete are only
// announced, the page sends them to the device.
class PlayList final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY(PlayList)

public:
    // Model role under which every row holds its PlayListItem.
    static constexpr int ItemRole = RowRecord::Role;

    explicit PlayList(QWidget *parent = nullptr);

    void setMode(PlayListDelegateMode mode);
    const QList<PlayListItem> &items() const { return mItems; }
    QString name() const { return mName; }
    int playingIndex() const { return mPlayingIndex; }

    void clear();
    void addItem(const PlayListItem &item);
    void addItems(const QList<PlayListItem> &items);
    int refresh(const QString &name, const QList<PlayListItem> &items, const int &playingIndex);

    // Result of the row operations below (ints, as the page passes them on).
    enum RowResult : int
    {
        RowDone = 0,
        RowOutOfRange = 2,
    };
    int changeItemCycles(int index, bool increase);
    int changeItemIndex(int index, bool up);
    int setPlayingItem(signed char index);
    int deleteItem(signed char index);

signals:
    void itemDeleted(signed char index);
    void itemPlayed(signed char index);
    void changed();

private slots:
    void onItemButtonClicked(Pl::PlayListItemButton button, int index);

private:
    bool indexInRange(int index) const;
    void storeRow(int index);
    // Marks any row, also one past the signed 8-bit range.
    int markPlaying(int index);

    PlayListDelegate mDelegate;
    QStandardItemModel mModel;
    QList<PlayListItem> mItems;
    QString mName;
    int mPlayingIndex = -1;
};
