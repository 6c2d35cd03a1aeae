/*
 * Reads the device's short replies by their leading bytes: an answer head must show both markers
 * and then the expected code, while password and file replies are judged by one first byte.
 */
#include "replybytes.h"

namespace {

constexpr char kPasswordAccepted = '1';
constexpr char kFileReceived = char(0x01);

} // namespace

bool ReplyBytes::isAnswerHead(const QByteArray &chunk, char codeByte)
{
    // The size check runs first so that at() never reads past a chunk shorter than three bytes.
    return chunk.size() >= 3 && chunk.at(0) == kMarker1 && chunk.at(1) == kMarker2 &&
           chunk.at(2) == codeByte;
}

bool ReplyBytes::passwordAccepted(const QByteArray &reply)
{
    return reply.startsWith(kPasswordAccepted);
}

bool ReplyBytes::fileReceived(const QByteArray &reply)
{
    return reply.startsWith(kFileReceived);
}
