#pragma once

#include "devicerequest.h"

#include <QList>
#include <functional>

// The one order in which the pages' device requests run: one at a time, and
// only while no control exchange is under way. A request made meanwhile is
// held and runs after the ones held before it; a new connection drops them
// all, since they name what was on the device before.
class RequestQueue final
{
public:
    static constexpr int kMaxHeld = 16;

    enum class Admission
    {
        Ran,         // run at once
        Held,        // runs once the link and the requests before it are done
        AlreadyHeld, // the same action on the same item waits already: held once
        Refused,     // kMaxHeld are waiting: nothing will be done
    };

    // linkBusy tells whether a control exchange is under way.
    explicit RequestQueue(std::function<bool()> linkBusy);
    RequestQueue(const RequestQueue &) = delete;
    RequestQueue &operator=(const RequestQueue &) = delete;

    Admission submit(DeviceRequest request);
    // Runs the held requests while the link stays free; call when it is.
    void runHeld();
    // A new connection: every held request is told its item is gone.
    void dropAll();
    int heldCount() const { return mHeld.size(); }
    // True while a request runs, its waits and dialogs included.
    bool isRunning() const { return mRunning; }

private:
    static void execute(const DeviceRequest &request);

    std::function<bool()> mLinkBusy;
    QList<DeviceRequest> mHeld;
    bool mRunning = false;
};
