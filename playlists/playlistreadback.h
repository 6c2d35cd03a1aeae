#pragma once

#include "playlistitem.h"

#include <QList>

// Whether the device holds a playlist as it was sent. The device does not
// acknowledge a playlist file and stores it some time after the transfer,
// so the window and orvane-cli both read it back, for a while, and judge
// it by this one rule.
namespace PlayListReadBack {

// The pause between two reads of a playlist that is missing or differs;
// it is read again for the link's store wait (LinkTimings::storeWaitMs).
constexpr int kPauseMs = 300;

// True when `stored` holds the same names with the same cycles, in the same
// order, as `sent` (both as decoded from the device's answer). The size
// texts are not compared: a device may write them its own way.
bool matches(const QList<PlayListItem> &stored, const QList<PlayListItem> &sent);

} // namespace PlayListReadBack
