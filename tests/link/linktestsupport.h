#pragma once

#include "debuglines.h"
#include "devicebytes.h"
#include "fakedevice.h"
#include "linkconnect.h"
#include "socketmanager.h"
#include "stalledlistener.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

#include <initializer_list>

namespace LinkTest {

using DeviceBytes::bytes;

using DeviceBytes::answerHead;

using ::StalledListener;

// Accepts connections in the kernel only, with a tiny receive buffer, and
// never reads: a sender soon blocks in its waits.
class StuckListener
{
public:
    StuckListener(const char *address, quint16 port)
        : mFd(rawListener(address, port, 4, 4096)), mOk(mFd >= 0)
    {
    }
    ~StuckListener()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    bool ok() const { return mOk; }

private:
    int mFd = -1;
    bool mOk = false;
};

} // namespace LinkTest
