#pragma once

#include "clickeditem.h"

#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QWidget;
struct DeviceRequest;

// Makes a page's actions that need the device into the requests of the
// controller's one queue (MainController::request): each runs at once when
// the link is free, or later, once the running exchange and the requests
// before it are done. The window keeps taking input meanwhile. A request
// that cannot be held (too many wait) is refused with a short notice in the
// window's status line.
class HeldActions
{
public:
    explicit HeldActions(QWidget *page) : mPage(page) {}

    // An action on no item.
    void request(const QString &what, std::function<void()> act);
    // A row's action: run on the row that holds the clicked item by then
    // (namesNow lists the rows); when the item is gone, nothing is done and
    // the user is told so on window.
    void request(const QString &what, const ClickedItem &item,
                 std::function<QStringList()> namesNow, QWidget *window,
                 std::function<void(int row)> act);
    // A check box's action: until the device is asked, the box shows what it
    // showed before the click.
    void request(const QString &what, QAbstractButton *box, bool checked,
                 std::function<void()> act);

    // The status line's text for a refused request.
    static QString refusedText();

private:
    bool submit(DeviceRequest request);

    QWidget *mPage;
};
