#pragma once

#include <QMetaType>
#include <QString>

// One entry of a playlist.
struct PlayListItem
{
    int cycles = 1;
    QString name;
    QString size; // as the device writes it; never converted

    bool operator==(const PlayListItem &o) const
    {
        return cycles == o.cycles && name == o.name && size == o.size;
    }
};

Q_DECLARE_METATYPE(PlayListItem)
