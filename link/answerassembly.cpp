#include "answerassembly.h"

#include "replybytes.h"

#include <utility>

using ReplyBytes::isAnswerHead;

AnswerAssembly::AnswerAssembly(InstructionNum code, int knownLength, QByteArray start, int maxBytes)
    : mCodeByte(char(int(code) & 0xFF)),
      // File answers (lists, logs) come in pieces after their head.
      mAppendsPieces(code == ReadFile), mKnownLength(knownLength), mMaxBytes(maxBytes),
      mAnswer(std::move(start))
{
}

int AnswerAssembly::knownLength(InstructionNum code, const QByteArray &payload)
{
    constexpr int kStateRecordBytes = 61;
    constexpr int kPlayingIndexBytes = 5; // head and a 16-bit index
    if (code == GetDeviceState)
        return kStateRecordBytes;
    if (code == GetUsingPlayList && (payload.isEmpty() || payload.at(0) == 0))
        return kPlayingIndexBytes;
    return 0;
}

AnswerAssembly::Taken AnswerAssembly::add(const QByteArray &chunk)
{
    // The caller reads at most room(); cutting here keeps the bound even
    // for one that does not.
    const QByteArray taken = chunk.size() > room() ? chunk.left(room()) : chunk;
    mReceived += taken.size();
    if (isAnswerHead(taken, mCodeByte)) {
        mAnswer = taken;
        return Taken::Replaced;
    }
    if (mAppendsPieces) {
        mAnswer.append(taken);
        return Taken::Appended;
    }
    return Taken::Dropped;
}

bool AnswerAssembly::isWhole() const
{
    return mKnownLength > 0 && isAnswerHead(mAnswer, mCodeByte) && mAnswer.size() >= mKnownLength;
}
