/*
 * Wraps page actions into DeviceRequest values and hands them to MainController's queue. When the
 * queue refuses one, a status notice is shown on the page's window. There are three forms: a plain
 * action; one tied to a clicked item, which the queue can look up again or report gone; and one
 * for a checkable button.
 */
#include "heldactions.h"

#include "devicerequest.h"
#include "maincontroller.h"
#include "pagenotice.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>

QString HeldActions::refusedText()
{
    return QCoreApplication::translate("HeldActions",
                                       "Too many actions are waiting for the device; not done.");
}

// False when refused.
bool HeldActions::submit(DeviceRequest request)
{
    request.owner = mPage;
    if (MainController::getInstance()->request(std::move(request)) !=
        RequestQueue::Admission::Refused)
        return true;
    PageNotice::showStatus(mPage->window(), refusedText());
    return false;
}

void HeldActions::request(const QString &what, std::function<void()> act)
{
    DeviceRequest request;
    request.what = what;
    // The queue's int argument is not used by a plain action.
    request.run = [act](int) { act(); };
    submit(std::move(request));
}

void HeldActions::request(const QString &what, const ClickedItem &item,
                          std::function<QStringList()> namesNow, QWidget *window,
                          std::function<void(int)> act)
{
    // Guarded so that reportGone gets null if the window has been destroyed in the meantime.
    QPointer<QWidget> notices(window);
    DeviceRequest request;
    request.what = what;
    request.item = item.name();
    // Looks the item up among the names as they are when the request runs, not when it was
    // clicked.
    request.find = [item, namesNow] { return item.rowIn(namesNow()); };
    request.run = std::move(act);
    // Also when a new connection drops it: the row was on the device before.
    request.gone = [item, notices] { item.reportGone(notices); };
    submit(std::move(request));
}

void HeldActions::request(const QString &what, QAbstractButton *box, bool checked,
                          std::function<void()> act)
{
    // Shown again as the click set it only when the device is asked.
    box->setChecked(!checked);
    QPointer<QAbstractButton> guarded(box);
    DeviceRequest request;
    request.what = what + (checked ? QLatin1String(" on") : QLatin1String(" off"));
    request.run = [guarded, checked, act](int) {
        if (guarded)
            guarded->setChecked(checked);
        act();
    };
    submit(std::move(request));
}
