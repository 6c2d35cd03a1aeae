#pragma once

#include <QString>
#include <QStringList>

// The one rule for names under which a playlist file is written in the
// working directory. Names come from the device (the playlist in use, the
// lists it reports) as often as from the user, so a name that could reach a
// dot file, a file of this program (its own binary among them, when it runs
// from there) or another directory is refused.
namespace PlayListFileName {

// Files this program keeps in its working directory besides playlists.
QStringList reservedNames();

// The name a playlist file is written and sent under: its last path
// component (everything after the last "/").
QString sentName(const QString &name);

// True when `name` is a plain, visible file name ending in ".txt" (in any
// case) that is none of the reserved ones and that the device would not
// take for a firmware update (no "HV_orb" in it).
bool isAllowed(const QString &name);

} // namespace PlayListFileName
