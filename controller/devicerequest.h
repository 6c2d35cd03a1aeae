#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// One page action that needs the device, as the request queue holds it
// until the control connection is free.
struct DeviceRequest
{
    // What it does, in words ("delete play-list row"); with `item` the key
    // under which a repeat is held once, and what the log says.
    QString what;
    // The item it acts on, by name; empty for an action on no item.
    QString item;
    // Finds the item's row when the request runs: -1 when it is gone. Empty
    // for an action on no item.
    std::function<int()> find;
    // Does it, on the row found (-1 for an action on no item).
    std::function<void(int row)> run;
    // The item, or the device it was on, is gone: nothing was done. May be
    // empty.
    std::function<void()> gone;
    // The page that asked: a request whose page is gone is dropped.
    QPointer<QObject> owner;
};
