#pragma once

#include "rowrecord.h"
#include "videoitem.h"
#include "videolistdelegate.h"
#include "videolistitembutton.h"

#include <QList>
#include <QListView>
#include <QStandardItemModel>

// The video files stored on the device. Ticks live in the view's own records;
// a deletion is confirmed here and then announced with itemDeleted().
class VideoList final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY(VideoList)

public:
    // Model role under which every row holds its VideoItem.
    static constexpr int ItemRole = RowRecord::Role;

    explicit VideoList(QWidget *parent = nullptr);

    void clear();
    void addItem(const VideoItem &item);
    void addItems(const QList<VideoItem> &items);
    QList<VideoItem> selectedItems() const;
    const QList<VideoItem> &items() const { return mItems; }

signals:
    void itemDeleted(signed char index);

private slots:
    void onItemButtonClicked(Vl::VideoListItemButton button, int index);

private:
    VideoListDelegate mDelegate;
    QStandardItemModel mModel;
    QList<VideoItem> mItems;
};
