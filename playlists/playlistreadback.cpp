/*
 * Compares a read-back playlist with the sent one: sizes first, then name and cycles at each
 * position in turn.
 */
#include "playlistreadback.h"

namespace PlayListReadBack {

bool matches(const QList<PlayListItem> &stored, const QList<PlayListItem> &sent)
{
    if (stored.size() != sent.size())
        return false;
    for (int i = 0; i < stored.size(); ++i) {
        if (stored.at(i).name != sent.at(i).name || stored.at(i).cycles != sent.at(i).cycles)
            return false;
    }
    return true;
}

} // namespace PlayListReadBack
