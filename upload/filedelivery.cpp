/*
 * Sends files one at a time to one device over the shared SocketManager link, opening its file
 * port on the first send only. Each send relays the link's running progress as this object's
 * progress signal, then maps the transfer code to a delivery status.
 */
#include "filedelivery.h"

#include "linkresult.h"
#include "socketmanager.h"

#include <QFile>
#include <QFileInfo>

FileDelivery::FileDelivery(const QString &address, QObject *parent)
    : QObject(parent), mAddress(address)
{
}

DeliveryResult FileDelivery::send(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {DeliveryResult::Status::NoFile, QStringLiteral("no such file: ") + path};
    SocketManager *link = SocketManager::getInstance();
    if (!mConnectionOpened) {
        // An empty address shows up as the first file's failure, with its
        // reason from the link.
        link->connectToFilePort(mAddress, SocketManager::kFilePort);
        // Set even when connecting fails, so later sends never try to connect again.
        mConnectionOpened = true;
    }
    // Connected only for this transfer, so reports from other transfers are not relayed.
    // Disconnecting before returning keeps the by-reference path from being used after send ends.
    const auto relay = connect(link, &SocketManager::fileSendProgress, this,
                               [this, &path](const QString &, int percent, int state) {
                                   if (state == TransferProgress::Running)
                                       emit progress(path, percent);
                               });
    QFile content(path);
    const int ret = link->sendFileToHost(content);
    disconnect(relay);
    switch (ret) {
    case TransferResult::Sent:
        return {DeliveryResult::Status::Sent, QString()};
    case TransferResult::DeviceRefused:
        return {DeliveryResult::Status::Refused, link->lastTransferReason()};
    default:
        break;
    }
    return {DeliveryResult::Status::NotDelivered, link->lastTransferReason()};
}
