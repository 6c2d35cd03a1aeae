#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

class DeviceLog;
class QUdpSocket;

// Answers the client's device search: a member of the SSDP group on port
// 1900 that replies to an M-SEARCH for the client's own search target with
// the device's name and address.
class SearchResponder final : public QObject
{
    Q_OBJECT
public:
    SearchResponder(const QString &name, const QHostAddress &address, DeviceLog &log,
                    QObject *parent = nullptr);
    Q_DISABLE_COPY(SearchResponder)

    bool start(QString *error);
    // A device that is restarting answers nothing.
    void setSuspended(bool suspended) { mSuspended = suspended; }

    static QByteArray answerFor(const QByteArray &datagram, const QString &name,
                                const QHostAddress &address);

private:
    void onReadyRead();

    QString mName;
    QHostAddress mAddress;
    DeviceLog &mLog;
    QUdpSocket *mSocket = nullptr;
    bool mSuspended = false;
};
