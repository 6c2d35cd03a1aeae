#pragma once

#include <QMetaType>

namespace Vl {
// Click target of a video list row.
enum VideoListItemButton : int
{
    CheckBoxButton = 0,
    DeleteButton = 1,
};
} // namespace Vl

Q_DECLARE_METATYPE(Vl::VideoListItemButton)
