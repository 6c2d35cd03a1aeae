/*
 * Reads one transfer connection as a staged parser: step handles the command byte, the 16-byte
 * header, the name and then the content, and onReadyRead keeps stepping until a stage must wait
 * for bytes. beginContent decides where the content goes: to a temporary file in the data
 * directory, to a SHA-256 hash only, or nowhere when it is discarded. finishFile hands a kept file
 * to SimState, writes a one-byte answer, and signals the device for firmware. A protocol error
 * aborts the socket.
 */
#include "transfersession.h"

#include "devicelog.h"
#include "simstate.h"

#include <QDir>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <openssl/evp.h>

namespace {

// Reads 8 bytes at offset, most significant first; the bytes 00 00 00 00 00 00 04 00 read as 1024.
quint64 bigEndian64(const QByteArray &bytes, int offset)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

} // namespace

TransferSession::TransferSession(QTcpSocket *socket, SimState &state, DeviceLog &log,
                                 FaultMode fault, QObject *parent)
    : QObject(parent), mSocket(socket), mState(state), mLog(log), mFault(fault)
{
    // The session takes ownership, so the socket is deleted along with it.
    mSocket->setParent(this);
    connect(mSocket, &QTcpSocket::readyRead, this, &TransferSession::onReadyRead);
    connect(mSocket, &QTcpSocket::disconnected, this, [this] {
        // A disconnect between files with nothing unread ends quietly; one in mid-file, or with
        // bytes still unread, is logged as an abort.
        if (mStage != Stage::Command || mSocket->bytesAvailable() > 0)
            abortTransfer(QStringLiteral("connection closed"));
        deleteLater();
    });
}

TransferSession::~TransferSession()
{
    delete mFile;
    EVP_MD_CTX_free(mHash);
}

void TransferSession::close()
{
    mSocket->disconnectFromHost();
}

QString TransferSession::sanitisedName(const QString &name)
{
    QString base = name;
    // Both separators are cut, so "dir\clip.mp4" and "../clip.mp4" are both stored as "clip.mp4";
    // with no separator lastIndexOf gives -1 and the whole name is kept.
    const int slash = qMax(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    base = base.mid(slash + 1);
    // Hidden names are refused as well: they include "." and "..", and the
    // device's own temporary files.
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        return {};
    for (const QChar c : qAsConst(base)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    }
    return base;
}

void TransferSession::onReadyRead()
{
    // One readyRead can carry several files, so stages run until one has to wait.
    while (step()) {
    }
}

// Consumes what the current stage needs; false when it must wait for more.
bool TransferSession::step()
{
    if (mSocket->state() != QAbstractSocket::ConnectedState && mSocket->bytesAvailable() == 0)
        return false;
    switch (mStage) {
    case Stage::Command: {
        char command = 0;
        if (!mSocket->getChar(&command))
            return false;
        if (quint8(command) != 0x01) {
            abortTransfer(QStringLiteral("unknown command byte 0x%1")
                              .arg(quint8(command), 2, 16, QLatin1Char('0')));
            return false;
        }
        mStage = Stage::Header;
        return true;
    }
    case Stage::Header: {
        if (mSocket->bytesAvailable() < 16)
            return false;
        const QByteArray header = mSocket->read(16);
        const quint64 total = bigEndian64(header, 0);
        mNameLength = bigEndian64(header, 8);
        // The total counts the 16 header bytes and the name but not the command byte: a total of
        // 1040 with a 16-byte name leaves 1008 bytes of content.
        if (mNameLength == 0 || mNameLength > MaxNameLength || total < 16 + mNameLength) {
            abortTransfer(
                QStringLiteral("bad header: total %1, name length %2").arg(total).arg(mNameLength));
            return false;
        }
        mContentLength = total - 16 - mNameLength;
        mStage = Stage::Name;
        return true;
    }
    case Stage::Name: {
        if (quint64(mSocket->bytesAvailable()) < mNameLength)
            return false;
        mName = QString::fromUtf8(mSocket->read(qint64(mNameLength)));
        beginContent();
        return true;
    }
    case Stage::Content: {
        // Checked before reading, so empty content finishes at once without waiting for data.
        if (mReceived == mContentLength) {
            finishFile();
            return true;
        }
        const qint64 want = qint64(qMin<quint64>(mContentLength - mReceived, 64 * 1024));
        // Content is read exactly up to its half before the fault cuts the connection; for 100
        // bytes arriving in one chunk, 50 are read and the rest is dropped.
        if (mFault == FaultMode::DropTransfer && mReceived + quint64(want) >= mContentLength / 2 &&
            mContentLength > 0) {
            mSocket->read(qint64(mContentLength / 2 - mReceived));
            abortTransfer(QStringLiteral("fault drop-transfer: connection dropped half-way"));
            return false;
        }
        const QByteArray chunk = mSocket->read(want);
        if (chunk.isEmpty())
            return false;
        if (mHashOnly)
            EVP_DigestUpdate(mHash, chunk.constData(), size_t(chunk.size()));
        else if (mFile && !mDiscard && mFile->write(chunk) != chunk.size())
            mDiscard = true;
        mReceived += quint64(chunk.size());
        return true;
    }
    }
    return false;
}

void TransferSession::beginContent()
{
    mReceived = 0;
    mDiscard = false;
    mHashOnly = false;
    mStoredName = sanitisedName(mName);
    mLog.add(QStringLiteral("receiving file name=%1 size=%2")
                 .arg(DeviceLog::printable(mName))
                 .arg(mContentLength));
    if (mStoredName.isEmpty()) {
        mLog.add(QStringLiteral("file name refused, content discarded"));
        mDiscard = true;
    } else if (mFault == FaultMode::RefuseFiles) {
        mDiscard = true;
    } else if (qint64(mContentLength) > mState.freeSpace() || qint64(mContentLength) < 0) {
        mLog.add(QStringLiteral("not enough space on the SD card, content discarded"));
        mDiscard = true;
    } else {
        mFile =
            new QTemporaryFile(QDir(mState.dataDir()).filePath(QStringLiteral(".incoming-XXXXXX")));
        if (!mFile->open()) {
            mLog.add(QStringLiteral("cannot open a file in the data directory, content discarded"));
            mDiscard = true;
        }
        // Playlists are read back and firmware acted on: only media may be
        // reduced to their hash.
        mHashOnly = !mDiscard && mState.keepsHashesOnly() &&
                    !SimState::isPlayListName(mStoredName) &&
                    !mStoredName.contains(QLatin1String("HV_orb"));
        if (mHashOnly) {
            // The hash context is created once per session and re-initialised for each file; if
            // that fails, the content is written to the file instead.
            if (!mHash)
                mHash = EVP_MD_CTX_new();
            mHashOnly = mHash && EVP_DigestInit_ex(mHash, EVP_sha256(), nullptr) == 1;
        }
    }
    mStage = Stage::Content;
}

void TransferSession::finishFile()
{
    // The stage is reset first, so the next command byte is expected whatever the outcome.
    mStage = Stage::Command;
    const bool firmware = mStoredName.contains(QLatin1String("HV_orb"));
    bool stored = false;
    if (!mDiscard && firmware) {
        stored = true; // the update is consumed, not kept among the videos
        mFile->remove();
    } else if (!mDiscard) {
        // A file kept as its hash only is stored sparse: listed with its
        // size, taking no room on the disk.
        if (mHashOnly && !mFile->resize(qint64(mContentLength)))
            mLog.add(QStringLiteral("cannot size the stored file"));
        // From here storeFile renames the file or removes it on failure, so the temporary object
        // must not delete it.
        mFile->setAutoRemove(false);
        const QString tempPath = mFile->fileName();
        mFile->close();
        QString error;
        stored = mState.storeFile(mStoredName, tempPath, &error);
        if (!stored)
            mLog.add(error);
        if (stored && mHashOnly) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            // SHA-256 gives 32 bytes, recorded as 64 hex characters, and only for a file that was
            // stored.
            EVP_DigestFinal_ex(mHash, digest, &length);
            mState.recordHash(
                mStoredName, qint64(mContentLength),
                QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
        }
    }
    // Reached on every path, including discards where no file was ever opened.
    delete mFile;
    mFile = nullptr;

    if (stored)
        mLog.add(QStringLiteral("file stored name=%1 size=%2")
                     .arg(DeviceLog::printable(mStoredName))
                     .arg(mContentLength));
    else
        mLog.add(QStringLiteral("file refused name=%1").arg(DeviceLog::printable(mName)));

    // The client awaits no answer after a playlist file.
    if (!SimState::isPlayListName(mName) || mFault == FaultMode::AnswerPlaylists)
        mSocket->write(stored ? QByteArray(1, '\x01') : QByteArray(1, '\x00'));
    if (stored && firmware)
        emit firmwareReceived(mStoredName);
}

void TransferSession::abortTransfer(const QString &why)
{
    mLog.add(QStringLiteral("transfer aborted: %1").arg(why));
    // Deleting the temporary file object also removes its partial file from the disk.
    delete mFile;
    mFile = nullptr;
    mStage = Stage::Command;
    // The connection is dropped at once, unread data included.
    mSocket->abort();
}
