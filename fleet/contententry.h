#pragma once

#include <QByteArray>
#include <QString>

// One file as it goes to devices of one panel size: converted when it is a
// video or a picture, the source itself otherwise.
struct ContentEntry
{
    QString source;
    // The bytes to send; for a converted file a read-only entry of the cache.
    QString path;
    // The name the device stores it under.
    QString sentAs;
    qint64 size = 0;
    // SHA-256 of the bytes to send, hex.
    QByteArray sha256;
    // Converted by this call rather than found in the cache.
    bool converted = false;
    // Empty when the entry is usable; otherwise why not.
    QString error;
};
