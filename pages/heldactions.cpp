#include "heldactions.h"

#include "maincontroller.h"

#include <QAbstractButton>
#include <QPointer>

bool HeldActions::takeDue()
{
    const bool due = mDue;
    mDue = false;
    return due;
}

void HeldActions::queue(std::function<void()> job)
{
    MainController::getInstance()->callWhenIdle(mPage, std::move(job));
}

bool HeldActions::hold(std::function<void()> again)
{
    if (takeDue())
        return false;
    queue([this, again] {
        mDue = true;
        again();
    });
    return true;
}

bool HeldActions::hold(const ClickedItem &item, std::function<QStringList()> namesNow,
                       QWidget *window, std::function<void(int)> again)
{
    if (takeDue())
        return false;
    QPointer<QWidget> notices(window);
    MainController::getInstance()->callWhenIdle(
        mPage,
        [this, item, namesNow, notices, again] {
            const int row = item.rowIn(namesNow());
            if (row < 0) {
                item.reportGone(notices);
                return;
            }
            mDue = true;
            again(row);
        },
        // A new connection: the row was on the device before.
        [item, notices] { item.reportGone(notices); });
    return true;
}

bool HeldActions::hold(QAbstractButton *box, bool checked, std::function<void()> again)
{
    if (takeDue())
        return false;
    box->setChecked(!checked);
    QPointer<QAbstractButton> guarded(box);
    queue([this, guarded, checked, again] {
        if (guarded)
            guarded->setChecked(checked);
        mDue = true;
        again();
    });
    return true;
}
