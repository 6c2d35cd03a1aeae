#pragma once

#include "linkresult.h"

// Results of Configuration: the settings commands forward their exchange's
// result and add their own argument check; parseDeviceStateData has its own.
namespace SettingsResult {
enum Code : int
{
    Ok = ExchangeResult::Ok,
    // The interface gives 2 for both refusals before anything is sent: an
    // argument out of its range (checked here), and a payload longer than
    // one frame (the link's).
    OutOfRange = ExchangeResult::BadArgument,
    PayloadTooLong = ExchangeResult::PayloadTooLong,
    NoAnswer = ExchangeResult::NoAnswer,
    Busy = ExchangeResult::Busy,
    // parseDeviceStateData: the record is shorter than 48 bytes and the
    // snapshot was kept.
    ShortRecord = 2,
};
} // namespace SettingsResult
