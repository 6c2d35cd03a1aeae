#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QUdpSocket;

// A set of devices on the search group: every search request that arrives on
// 239.255.255.250:1900 is answered, to the sender's address and port, with
// each of the configured datagrams.
class SsdpResponder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SsdpResponder)

public:
    explicit SsdpResponder(QList<QByteArray> answers, QObject *parent = nullptr);

    bool start(); // binds and joins the group; false on failure
    int requestCount() const { return mRequestCount; }

private:
    void onReadyRead();

    QList<QByteArray> mAnswers;
    QUdpSocket *mSocket = nullptr;
    int mRequestCount = 0;
};
