#pragma once

#include <QMetaType>
#include <QString>

// One video file stored on the device.
struct VideoItem
{
    bool selected = false;
    QString name;
    QString size;

    bool operator==(const VideoItem &o) const
    {
        return selected == o.selected && name == o.name && size == o.size;
    }
};

Q_DECLARE_METATYPE(VideoItem)
