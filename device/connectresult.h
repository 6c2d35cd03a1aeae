#pragma once

#include "linkresult.h"

// Result of one connection attempt, as connectToDeviceResult and
// connectToDeviceEnd carry it.
namespace ConnectResult {
enum Code : int
{
    Connected = ExchangeResult::Ok,
    Refused = ExchangeResult::BadArgument,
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
