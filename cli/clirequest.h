#pragma once

#include "deviceselection.h"

#include <QDateTime>
#include <QList>
#include <QMap>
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

    // --tag, --not-tag, --all: drawn from the inventory before the workers
    // start, into `devices`.
    DeviceSelection selection;
    // Each device's model when --model is not given: the inventory's, else
    // the devices file's.
    QMap<QString, QString> deviceModels;
    // A worker's device as a host name resolved to: where it connects.
    QString resolvedAddress;
    // inventory add and tag: the tags; journal: --since; search: --add.
    QMap<QString, QString> tags;
    // inventory add: --mode when given, --note.
    QString inventoryMode;
    QString note;
    QDateTime since;
    bool addFound = false;

    QString modelFor(const QString &device) const
    {
        return model.isEmpty() ? deviceModels.value(device) : model;
    }
    QString connectAddress() const
    {
        return resolvedAddress.isEmpty() ? devices.value(0) : resolvedAddress;
    }
};
