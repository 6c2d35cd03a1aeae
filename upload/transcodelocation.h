#pragma once

#include <QString>

// Where the transcoder's working copies and its "transcode" directory live.
class TranscodeLocation final
{
public:
    // The application directory when this user may write there (a build
    // tree); otherwise (a system-wide install) the user's cache directory.
    // May not exist yet; empty when no place can be named.
    static QString directory();
    static QString directory(const QString &appDir);

    TranscodeLocation() = delete;
};
