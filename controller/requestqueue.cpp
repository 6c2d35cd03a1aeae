/*
 * Runs device requests one at a time in submission order. submit runs one at once only when none
 * runs, none waits and the link is free; otherwise it holds it, once per what, item and owner, up
 * to kMaxHeld. runHeld drains the list from the front while the link is free, and dropAll empties
 * it, calling gone.
 */
#include "requestqueue.h"

#include <QDebug>

RequestQueue::RequestQueue(std::function<bool()> linkBusy) : mLinkBusy(std::move(linkBusy)) {}

RequestQueue::Admission RequestQueue::submit(DeviceRequest request)
{
    // A submit made from inside a running request finds mRunning set and is held, not nested.
    if (!mRunning && mHeld.isEmpty() && !mLinkBusy()) {
        mHeld.append(std::move(request));
        runHeld();
        return Admission::Ran;
    }
    for (const DeviceRequest &held : qAsConst(mHeld)) {
        if (held.what == request.what && held.item == request.item && held.owner == request.owner) {
            qDebug().noquote() << "request held already:" << request.what;
            return Admission::AlreadyHeld;
        }
    }
    if (mHeld.size() >= kMaxHeld) {
        qDebug().noquote() << "request refused, too many held:" << request.what;
        return Admission::Refused;
    }
    qDebug().noquote() << "request held:" << request.what;
    mHeld.append(std::move(request));
    return Admission::Held;
}

// In order, one at a time: a request that waits in a dialog holds the next
// ones back, and a request's own exchanges end before the next one starts.
void RequestQueue::runHeld()
{
    if (mRunning)
        return;
    mRunning = true;
    // The link is checked before each request: once it turns busy, the rest wait for the next
    // runHeld call.
    while (!mHeld.isEmpty() && !mLinkBusy()) {
        const DeviceRequest next = mHeld.takeFirst();
        if (next.owner)
            execute(next);
    }
    mRunning = false;
}

void RequestQueue::execute(const DeviceRequest &request)
{
    if (!request.find) {
        request.run(-1);
        return;
    }
    const int row = request.find();
    if (row >= 0) {
        request.run(row);
        return;
    }
    qDebug().noquote() << "request dropped, its item is gone:" << request.what;
    if (request.gone)
        request.gone();
}

void RequestQueue::dropAll()
{
    if (mHeld.isEmpty())
        return;
    qDebug() << "new connection: dropped" << mHeld.size() << "held requests";
    // The list is copied and cleared first, so the gone callbacks already see an empty queue.
    const QList<DeviceRequest> dropped = mHeld;
    mHeld.clear();
    for (const DeviceRequest &request : dropped) {
        if (request.owner && request.gone)
            request.gone();
    }
}
