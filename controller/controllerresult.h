#pragma once

#include "linkresult.h"

// Results MainController adds to those it forwards.
namespace ControllerResult {
enum Code : int
{
    Ok = ExchangeResult::Ok,
    // Another exchange was running; nothing was sent and nothing failed.
    Busy = ExchangeResult::Busy,
    // The interface has one 1 for three failures, each from its own method:
    // refreshPlayList (a read or the playlist update failed), setDeviceSTAMode
    // (the station mode command failed; connectFailed() raised) and
    // checkPlayListTaken (reading the lists back failed).
    RefreshFailed = 1,
    StationModeFailed = 1,
    ReadBackFailed = 1,
    // A playlist file was sent, but the device does not hold it as sent.
    NotTaken = 10,
    // A connection to a device is being made: what the pages showed belongs
    // to the device before it, so nothing was sent.
    DeviceChanging = 11,
};

// True for a result that tells of a failed device; a request refused
// before anything was sent is none.
inline bool isFailure(int ret)
{
    return ret != Ok && ret != Busy && ret != DeviceChanging;
}
} // namespace ControllerResult
