#pragma once

#include <QMetaType>

namespace Ml {
// Click target of a multi-list row.
enum MultiListsButton : int
{
    UseButton = 0,
    DetailButton = 1,
    DeleteButton = 2,
};
} // namespace Ml

Q_DECLARE_METATYPE(Ml::MultiListsButton)
