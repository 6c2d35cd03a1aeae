#pragma once

#include "faultmode.h"

#include <QObject>
#include <QString>

class DeviceLog;
struct evp_md_ctx_st;
class QTcpSocket;
class QTemporaryFile;
class SimState;

// One connection to the transfer port: any number of files back to back,
// each a command byte 0x01, the total and name lengths (8 bytes each, big
// endian), the name and the content. Content is streamed to a temporary
// file in the data directory and only stored once it is complete.
class TransferSession final : public QObject
{
    Q_OBJECT
public:
    TransferSession(QTcpSocket *socket, SimState &state, DeviceLog &log, FaultMode fault,
                    QObject *parent = nullptr);
    ~TransferSession() override;
    Q_DISABLE_COPY(TransferSession)

    void close();

    // A name stripped of any directory; empty when nothing usable remains.
    static QString sanitisedName(const QString &name);

signals:
    void firmwareReceived(const QString &name);

private:
    enum class Stage
    {
        Command,
        Header,
        Name,
        Content
    };

    void onReadyRead();
    bool step();
    void beginContent();
    void finishFile();
    void abortTransfer(const QString &why);

    static constexpr quint64 MaxNameLength = 1024;

    QTcpSocket *mSocket = nullptr;
    SimState &mState;
    DeviceLog &mLog;
    FaultMode mFault = FaultMode::None;
    Stage mStage = Stage::Command;
    quint64 mNameLength = 0;
    quint64 mContentLength = 0;
    quint64 mReceived = 0;
    QString mName;
    QString mStoredName;
    QTemporaryFile *mFile = nullptr;
    bool mDiscard = false;
    // The content is only hashed (the device keeps hashes only).
    bool mHashOnly = false;
    evp_md_ctx_st *mHash = nullptr;
};
