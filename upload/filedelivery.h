#pragma once

#include "deliveryresult.h"

#include <QObject>
#include <QString>

// Sends ready files one by one over the transfer connection to one device,
// on the calling thread, for callers that act on each file's result (the
// command-line tool). The window's batches go through FileSendWorker.
class FileDelivery final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FileDelivery)

public:
    explicit FileDelivery(const QString &address, QObject *parent = nullptr);

    // The device stores the file under its name without directories.
    DeliveryResult send(const QString &path);

signals:
    // Percent of the content gone out, while it goes.
    void progress(QString path, int percent);

private:
    QString mAddress;
    bool mConnectionOpened = false;
};
