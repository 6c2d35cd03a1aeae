#pragma once

// First payload byte of a ReadFile request: which list or file the device
// returns.
namespace ReadFileSelector {
enum Code : char
{
    // Sent as the empty payload, which goes out as 00 00.
    PlayListInUse = 0x00,
    // Followed by the playlist's index.
    PlayList = 0x01,
    PlayLists = 0x02,
    VideoFiles = 0x03,
    DeviceLog = 0x04,
};
} // namespace ReadFileSelector
