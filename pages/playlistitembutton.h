#pragma once

#include <QMetaType>

namespace Pl {
// Click target of a play list row.
enum PlayListItemButton : int
{
    CyclesAddButton = 0,
    CyclesReduceButton = 1,
    IndexUpButton = 2,
    IndexDownButton = 3,
    DeleteButton = 4,
    PlayButton = 5,
};
} // namespace Pl

Q_DECLARE_METATYPE(Pl::PlayListItemButton)
