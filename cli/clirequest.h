#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One playlist entry as given on the command line: FILE[:CYCLES].
struct PlayListEntry
{
    QString file;
    int cycles = 1;
};

// What one run of orvane-cli is asked to do, checked and normalised: local
// files are absolute paths, playlist names end in ".txt".
struct CliRequest
{
    QString command;
    // The command's own arguments, normalised, as a worker re-reads them.
    QStringList arguments;
    // Playlist name of deploy, save-playlist, show, use, delete-playlist.
    QString playList;
    QList<PlayListEntry> entries;
    QStringList devices;
    bool normalMode = false;
    QString model;
    int jobs = 4;
    bool json = false;
    bool worker = false;
};
