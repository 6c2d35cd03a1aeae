#include "playlistfilename.h"

#include "workingfiles.h"

namespace {

// Longest file name the usual Linux file systems store, in bytes.
constexpr int kMaxNameBytes = 255;
// What marks a file sent to the device as a firmware update.
constexpr char kFirmwareMark[] = "HV_orb";

} // namespace

namespace PlayListFileName {

QStringList reservedNames()
{
    return {QString::fromLatin1(WorkingFiles::kPasswordFile),
            QString::fromLatin1(WorkingFiles::kLogFile)};
}

QString sentName(const QString &name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isAllowed(const QString &name)
{
    // A leading dot also covers "." and "..".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    // Playlists are text files; any other name could be a program or a
    // document of the user's. The ending is matched in any case, as the
    // window's name rules strip it.
    if (!name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return false;
    // The device takes a file with this in its name for firmware and
    // restarts.
    if (name.contains(QLatin1String(kFirmwareMark)))
        return false;
    if (name.toUtf8().size() > kMaxNameBytes)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    // Case-blind, since the working directory may be on a file system that
    // is.
    return !reservedNames().contains(name, Qt::CaseInsensitive);
}

} // namespace PlayListFileName
