/*
 * Keeps the last chosen folder in QSettings under one fixed key; start() reads it and remember()
 * writes it.
 */
#include "filedialogfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const char kKey[] = "addFiles/lastFolder";
// ${XDG_CONFIG_HOME:-~/.config}/orvane/orvane.conf
const char kSettingsName[] = "orvane";

} // namespace

QString FileDialogFolder::start()
{
    const QSettings settings{QString::fromLatin1(kSettingsName),
                             QString::fromLatin1(kSettingsName)};
    const QString last = settings.value(QLatin1String(kKey)).toString();
    // A folder that has been deleted or renamed since it was stored is passed over for the home
    // folder.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QDir::homePath();
}

void FileDialogFolder::remember(const QStringList &chosen)
{
    if (chosen.isEmpty())
        return;
    // The folder that holds the first file: "/data/clips/a.mp4" gives "/data/clips".
    const QString folder = QFileInfo(chosen.first()).absolutePath();
    QSettings settings{QString::fromLatin1(kSettingsName), QString::fromLatin1(kSettingsName)};
    settings.setValue(QLatin1String(kKey), folder);
    // Written now: the program may end without returning to the event loop.
    settings.sync();
}
