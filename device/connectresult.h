#pragma once

#include "linkresult.h"

// Result of one connection attempt, as connectToDeviceResult and
// connectToDeviceEnd carry it, and what the connect methods return.
namespace ConnectResult {
enum Code : int
{
    Connected = ExchangeResult::Ok,
    // Returned by the connect methods: the attempt is under way and its
    // outcome follows as a signal. The interface shares its 0 with Connected.
    Started = ExchangeResult::Ok,
    // No address to connect to (a searched name not in the list); nothing
    // was started.
    NoAddress = ExchangeResult::BadArgument,
    NoAnswer = ExchangeResult::NoAnswer,
    // The password typed by the user was refused or is not 8 characters.
    PasswordRefused = ExchangeResult::PasswordRefused,
    // Added by the controller: connected, but the playlist could not be read.
    ListsUnreadable = 5,
    // Net mode: no remembered password for this address, or it was refused.
    PasswordNeeded = 7,
    Busy = ExchangeResult::Busy,
};
} // namespace ConnectResult
