#pragma once

#include <csignal>
#include <sys/resource.h>

// Lowers the file size limit while alive, so that a write fails even for
// root; the old limit and signal handling come back when it goes, also when
// a test fails early.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &mOld) != 0)
            return;
        mSaved = true;
        rlimit lowered = mOld;
        lowered.rlim_cur = bytes;
        mOk = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (mSaved)
            setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool ok() const { return mOk; }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
    bool mSaved = false;
    bool mOk = false;
};
