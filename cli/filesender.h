#pragma once

#include "deviceinfo.h"
#include "filesendworker.h"

#include <QObject>
#include <QString>

// One file made ready for the device: converted when it is a video or a
// picture, as it is otherwise.
struct PreparedFile
{
    QString source;
    QString path;   // what goes on the wire
    QString sentAs; // the name the device stores it under
    qint64 size = 0;
    QString error;
};

// Converts and sends files as the window's upload worker does, on this
// thread, reporting progress to the orvane-cli that started this worker.
class FileSender final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FileSender)

public:
    FileSender(const QString &address, const DeviceInfo &info);

    PreparedFile prepare(const QString &path);
    // Empty when the device acknowledged the file (or, for a playlist file,
    // which the device does not acknowledge, when all of it went out).
    QString send(const PreparedFile &file);

private:
    QString mAddress;
    DeviceInfo mInfo;
    FileSendWorker mWorker;
    bool mConnectionOpened = false;
};
