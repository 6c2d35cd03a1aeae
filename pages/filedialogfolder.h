#pragma once

#include <QString>
#include <QStringList>

// Where the Add dialog (media and firmware alike) opens: in the folder the
// user last chose files from, remembered across runs, else in the user's
// home. Never the working directory, which the installed launcher sets to
// the program's own data folder.
class FileDialogFolder final
{
public:
    FileDialogFolder() = delete;

    // The remembered folder while it still exists, else the home folder.
    static QString start();
    // Remembers the folder of the first of `chosen` (absolute paths).
    static void remember(const QStringList &chosen);
};
