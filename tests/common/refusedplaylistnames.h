#pragma once

#include <QString>
#include <QStringList>

// Playlist names, as a user types them, that the window and orvane-cli must
// both refuse before anything is sent: the device takes a file with HV_orb
// in its name for a firmware update and restarts. Both suites run this one
// table, so the two front ends cannot drift apart.
inline QStringList refusedPlayListNames()
{
    return {QStringLiteral("HV_orb"), QStringLiteral("HV_orb.txt"), QStringLiteral("HV_orb.TXT"),
            QStringLiteral("my_HV_orb_list"), QStringLiteral("xHV_orb")};
}
