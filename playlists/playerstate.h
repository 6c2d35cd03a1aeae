#pragma once

// The device's player, as its state record reports it.
namespace PlayerState {
enum Code : int
{
    Playing = 3,
    Paused = 4,
};
} // namespace PlayerState
