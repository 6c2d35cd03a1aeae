#pragma once

// Third argument of FileSendWorker::fileSendProgress.
namespace UploadResult {
enum Code : int
{
    // Under way, or sent when progress is 100.
    Ok = 0,
    // The file could not be turned into one the device plays, or the
    // transfer reported a failure (TransferProgress::Failed, passed on).
    Failed = 1,
    // The file did not reach the device (transfer failed or batch stopped).
    NotSent = 8,
};
} // namespace UploadResult
