#pragma once

#include "linkresult.h"

// Results of PlayListManager besides those of the exchange it forwards.
namespace PlayListResult {
enum Code : int
{
    Ok = ExchangeResult::Ok,
    // The playlist file was not written (name refused, write failed), or
    // the playlist answer could not be read.
    Failed = 1,
    // Argument or answer too short to use; nothing was sent.
    Refused = ExchangeResult::BadArgument,
    // The exchange succeeded but the answer is shorter than needed.
    BadAnswer = 5,
    // The playlist in use has no items to step to; nothing was sent.
    EmptyList = 11,
};
} // namespace PlayListResult
