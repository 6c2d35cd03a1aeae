#pragma once

// Results of the control exchanges: connectToHost, sendPassword and
// sendInstruction. Plain ints on the interface; these are their names.
namespace ExchangeResult {
enum Code : int
{
    // Answered (sendInstruction), accepted (sendPassword), or the
    // connection attempt started (connectToHost).
    Ok = 0,
    // The interface has one 2 for both refusals before anything is sent:
    // an empty address, and a payload longer than one frame holds.
    BadArgument = 2,
    PayloadTooLong = 2,
    // No answer in time, or no connection to write to.
    NoAnswer = 3,
    // The password was refused or is not 8 characters long.
    PasswordRefused = 4,
    // Another exchange was running; nothing was sent or changed.
    Busy = 9,
};
} // namespace ExchangeResult

// Results of connectToFilePort.
namespace FilePortResult {
enum Code : int
{
    // Connecting started; sendFileToHost finds out whether it came up.
    Opening = 0,
    NoAddress = 2,
};
} // namespace FilePortResult

// Results of sendFileToHost. FileTransfer::Outcome tells apart what the
// interface folds into NotDelivered.
namespace TransferResult {
enum Code : int
{
    Sent = 0,
    // The device acknowledged with something other than 0x01.
    DeviceRefused = 5,
    // The file did not reach the device whole: no transfer connection,
    // the local file unreadable, or the transfer cut.
    NotDelivered = 6,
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
