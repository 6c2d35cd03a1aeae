#pragma once

#include "linkresult.h"

// Results MainController adds to those it forwards.
namespace ControllerResult {
enum Code : int
{
    Ok = ExchangeResult::Ok,
    // A step failed; connectFailed() has been or will be raised.
    Failed = 1,
    // A playlist file was sent, but the device does not hold it as sent.
    NotTaken = 10,
};
} // namespace ControllerResult
