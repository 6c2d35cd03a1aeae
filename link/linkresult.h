#pragma once

// Results of the control exchanges: connectToHost, sendPassword and
// sendInstruction. Plain ints on the interface; these are their names.
namespace ExchangeResult {
enum Code : int
{
    Ok = 0,
    // Argument refused (empty address, payload too long); nothing was sent.
    Refused = 2,
    // No answer in time, or no connection to write to.
    NoAnswer = 3,
    // The password was refused or is not 8 characters long.
    PasswordRefused = 4,
    // Another exchange was running; nothing was sent or changed.
    Busy = 9,
};
} // namespace ExchangeResult

// Results of sendFileToHost.
namespace TransferResult {
enum Code : int
{
    Sent = 0,
    // The device acknowledged with something other than 0x01.
    Refused = 5,
    // No transfer connection, or the file did not go out whole.
    NoConnection = 6,
};
} // namespace TransferResult

// Third argument of the fileSendProgress signals while a file is under way.
namespace TransferProgress {
enum Code : int
{
    Running = 0,
    Failed = 1,
};
} // namespace TransferProgress
