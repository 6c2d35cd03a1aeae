#pragma once

#include "playlistmanager.h"

#include <QList>
#include <QString>

// What PlayListManager reports of the playlist in use, as one value.
struct UsingPlayList
{
    QString name;
    QList<PlayListItem> items;
    int playing = 0;
};

inline UsingPlayList usingPlayList(PlayListManager &manager)
{
    UsingPlayList in;
    manager.getUsingPlayList(in.name, in.items, in.playing);
    return in;
}
