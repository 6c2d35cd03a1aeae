#pragma once

#include "linkresult.h"

// Results MainController adds to those it forwards.
namespace ControllerResult {
enum Code : int
{
    Ok = ExchangeResult::Ok,
    // A step failed; connectFailed() has been or will be raised.
    Failed = 1,
};
} // namespace ControllerResult
