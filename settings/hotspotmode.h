#pragma once

// Payload of SetHotspot, and the hotspot byte of the device state record.
namespace HotspotMode {
enum Code : int
{
    Off = 0,
    On = 1,
    // Sent just before the device is told to join a Wi-Fi network.
    BeforeStation = 2,
};
} // namespace HotspotMode
