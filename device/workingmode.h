#pragma once

// How the computer reaches the device.
namespace WorkingMode {
enum Code : int
{
    // No connection attempted yet.
    None = 0,
    // The computer joined the device's own hotspot; no password.
    Normal = 1,
    // Device and computer share a network; the password is sent.
    Net = 2,
};
} // namespace WorkingMode
