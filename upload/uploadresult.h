#pragma once

// Third argument of FileSendWorker::fileSendProgress.
namespace UploadResult {
enum Code : int
{
    // The interface has one 0 for both; the progress tells them apart:
    // below 100 the file is under way, at 100 it was sent.
    UnderWay = 0,
    Sent = 0,
    // A report of 100 before the file's final one. The interface has one 1
    // for both causes: the file could not be turned into one the device
    // plays, or its transfer failed (TransferProgress::Failed, passed on).
    TranscodeFailed = 1,
    TransferFailed = 1,
    // The file's final report: it did not reach the device (transfer
    // failed or batch stopped).
    NotSent = 8,
};
} // namespace UploadResult
