#pragma once

#include "instructionnum.h"

#include <QByteArray>

#include <utility>

// How the chunks of one answer, read in order, make up the answer: which
// bytes are kept, when the answer is whole and when it has grown past its
// size bound. Pure: the caller reads the socket and keeps the time.
class AnswerAssembly final
{
public:
    static constexpr int kMaxBytes = 16 * 1024 * 1024;

    // What became of a chunk.
    enum class Taken
    {
        Replaced, // it starts with this request's head and is the answer now
        Appended, // a piece of a file answer, added after what was there
        Dropped,  // neither: bytes of another answer or none at all
    };

    // `start` is the caller's answer from before; it is kept when nothing
    // replaces it. `knownLength` 0 means the answer ends only by silence.
    AnswerAssembly(InstructionNum code, int knownLength, QByteArray start = {},
                   int maxBytes = kMaxBytes);

    // The length of the answer the request fixes, 0 when it does not: a
    // state record, and the player's index when no other list is asked for.
    static int knownLength(InstructionNum code, const QByteArray &payload);

    // Bytes the next chunk may hold: more than that goes past the bound.
    int room() const { return mMaxBytes - mReceived; }
    // Takes a chunk; what lies beyond room() is not looked at.
    Taken add(const QByteArray &chunk);

    // An answer of known length whose head and bytes are all there.
    bool isWhole() const;
    // As many bytes came as the bound allows: an answer that does not end.
    bool isOverBound() const { return mReceived >= mMaxBytes; }

    const QByteArray &answer() const { return mAnswer; }
    // Moves the answer out, leaving this assembly's empty.
    QByteArray takeAnswer() { return std::exchange(mAnswer, QByteArray()); }
    int received() const { return mReceived; }

private:
    char mCodeByte;
    bool mAppendsPieces;
    int mKnownLength;
    int mMaxBytes;
    int mReceived = 0;
    QByteArray mAnswer;
};
