#pragma once

#include "multilistsbutton.h"
#include "multilistsdelegate.h"
#include "rowrecord.h"

#include <QListView>
#include <QStandardItemModel>
#include <QStringList>

// The device's named playlists, one row each in device order, so a row number
// is the device's playlist index.
class MultiList final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY(MultiList)

public:
    // Model role under which every row holds its playlist name.
    static constexpr int NameRole = RowRecord::Role;

    explicit MultiList(QWidget *parent = nullptr);

    void addItem(const QString &name);
    void addItems(const QStringList &names);
    void refresh(const QStringList &names);
    void clear();
    void deleteItem(const signed char &index);
    bool contains(const QString &name) const;
    QString playListName(const signed char &index) const;
    void setUsingItem(const signed char &index);
    const QStringList &names() const { return mNames; }
    signed char usingItem() const { return mDelegate.currPlayListIndex(); }

signals:
    void itemButtonPressed(signed char index, Ml::MultiListsButton button);

private:
    QStandardItemModel mModel;
    MultiListsDelegate mDelegate;
    QStringList mNames;
};
