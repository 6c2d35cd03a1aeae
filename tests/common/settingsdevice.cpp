/*
 * Gives a fixed answer to each request the settings page makes. Only the state record and the
 * split of the 0x0B answer into pieces can be set, both under one mutex.
 */
#include "settingsdevice.h"

#include <QList>
#include <QMutexLocker>

void SettingsDevice::setRecord(const QByteArray &record)
{
    QMutexLocker lock(&mMutex);
    mRecord = record;
}

void SettingsDevice::setPlayListSpread(int ms)
{
    QMutexLocker lock(&mMutex);
    mSpreadMs = ms;
}

FakeDevice::FrameResponder SettingsDevice::responder()
{
    // The closure captures this, so the SettingsDevice must outlive every FakeDevice that uses it.
    return [this](const QByteArray &f) {
        QList<Chunk> out;
        if (f.size() < 4)
            return out;
        switch (quint8(f.at(3))) {
        case 0x0C:
            out.append({0, QByteArray("\x35\xA4\x0C\x00\x00", 5) + "list1.txt", false});
            break;
        case 0x0B: {
            const QByteArray answer =
                QByteArray("\x35\xA4\x0B\x00\x00\x00\x00", 7) + "clip.mp4,1M,1,\r\n";
            QMutexLocker lock(&mMutex);
            constexpr int kPieces = 8;
            // With no spread the whole answer is one piece. With a spread, this 23-byte answer
            // gets step 3 and goes out in eight pieces, the last of 2 bytes.
            const int step =
                mSpreadMs > 0 ? (answer.size() + kPieces - 1) / kPieces : answer.size();
            for (int i = 0; i < answer.size(); i += step)
                out.append({i == 0 ? 0 : mSpreadMs / kPieces, answer.mid(i, step), false});
            break;
        }
        case 0x0A: {
            QMutexLocker lock(&mMutex);
            out.append({0, mRecord, false});
            break;
        }
        default:
            // Every other code gets only the head and the code echoed back.
            out.append({0, QByteArray("\x35\xA4", 2) + f.at(3), false});
            break;
        }
        return out;
    };
}
