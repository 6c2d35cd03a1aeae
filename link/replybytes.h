#pragma once

#include <QByteArray>

// What the device's short replies mean, as pure functions on the bytes.
namespace ReplyBytes {

// The two bytes that open every instruction frame and every answer head.
inline constexpr char kMarker1 = char(0x35);
inline constexpr char kMarker2 = char(0xA4);

// An answer chunk that starts with the answer head 35 A4 <code>.
bool isAnswerHead(const QByteArray &chunk, char codeByte);
// The password reply: accepted when its first byte is the digit 1.
bool passwordAccepted(const QByteArray &reply);
// The file acknowledgement: received when its first byte is 0x01; an empty
// reply is none.
bool fileReceived(const QByteArray &reply);

} // namespace ReplyBytes
