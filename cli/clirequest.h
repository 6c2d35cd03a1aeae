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
    // Read each device and print the plan; change nothing.
    bool check = false;
    // "Already there" by name and size alone, without the manifest.
    bool trustSize = false;
    // Rollout: canary group, batch size, failed share that stops new
    // starts (-1: none), and only the devices whose last run failed.
    int canary = 0;
    int batch = 0;
    int maxFailPercent = -1;
    bool retryFailed = false;
    // Worker only: the files the parent prepared for this device, as JSON
    // (PreparedContent).
    QString prepared;
};
