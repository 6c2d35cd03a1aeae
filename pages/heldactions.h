#pragma once

#include "clickeditem.h"

#include <QStringList>
#include <functional>

class QAbstractButton;
class QObject;
class QWidget;

// A page's actions that need the device, held while an exchange runs or
// another action is under way, and run afterwards one at a time, in order
// (MainController::callWhenIdle). The window keeps taking input meanwhile.
//
// Each such slot begins with
//     if (mHeld.hold(..., [=] { <the same slot>(...); }))
//         return;
// hold() queues the call again and answers true; when the queued call comes
// due it answers false once, and the slot goes on.
class HeldActions
{
public:
    explicit HeldActions(QObject *page) : mPage(page) {}

    bool hold(std::function<void()> again);
    // A row's action: run on the row that holds the clicked item by then
    // (namesNow lists the rows); when the item is gone, nothing is done and
    // the user is told so on window.
    bool hold(const ClickedItem &item, std::function<QStringList()> namesNow, QWidget *window,
              std::function<void(int row)> again);
    // A check box's action: until the device is asked, the box shows what it
    // showed before the click.
    bool hold(QAbstractButton *box, bool checked, std::function<void()> again);

private:
    bool takeDue();
    void queue(std::function<void()> job);

    QObject *mPage;
    bool mDue = false;
};
