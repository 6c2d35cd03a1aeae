/*
 * Builds journal rows for the changes the window's pages make to the connected device and stores
 * them through DisplaysStore. record and recordOutcome both build a row with resultObject and hand
 * it to write. write fills in the connected device's address and name, and drops the row when no
 * device is connected.
 */
#include "windowjournal.h"

#include "controllerresult.h"
#include "displaysstore.h"
#include "maincontroller.h"

#include <QDebug>

namespace WindowJournal {

QJsonObject resultObject(const QString &address, const QString &name, const QString &command,
                         const QJsonObject &before, const QJsonObject &after, int result)
{
    const bool ok = result == ControllerResult::Ok;
    // changed is true only when the device took the change and before differs from after: an
    // accepted request whose after equals before is ok but unchanged.
    return {{QStringLiteral("device"), address},
            {QStringLiteral("name"), name},
            {QStringLiteral("command"), command},
            {QStringLiteral("ok"), ok},
            {QStringLiteral("changed"), ok && before != after},
            {QStringLiteral("error"),
             ok ? QString() : QStringLiteral("the device did not take it (result %1)").arg(result)},
            {QStringLiteral("diff"),
             QJsonObject{{QStringLiteral("before"), before}, {QStringLiteral("after"), after}}}};
}

namespace {

void write(QJsonObject result)
{
    MainController *c = MainController::getInstance();
    const QString address = c->getConnectedDeviceAddress();
    if (address.isEmpty())
        return;
    // These replace the empty device and name that the callers pass to resultObject.
    result.insert(QStringLiteral("device"), address);
    result.insert(QStringLiteral("name"), c->getConnectedDeviceName());
    // Opened for the row only: the pages change a device a click at a time,
    // and the file may be shared with running orvane-cli processes.
    DisplaysStore store;
    QString why = store.open();
    if (why.isEmpty())
        why = store.record(result);
    if (!why.isEmpty())
        // The change itself is done; only its record is missing.
        qDebug() << "WindowJournal: not recorded:" << why;
}

} // namespace

void record(const QString &command, const QJsonObject &before, const QJsonObject &after, int result)
{
    // Any other result, including unknown codes, is recorded as a failure with its code in the
    // error text.
    if (result == ControllerResult::Busy)
        return;
    write(resultObject(QString(), QString(), command, before, after, result));
}

void recordOutcome(const QString &command, const QJsonObject &before, const QJsonObject &after,
                   bool ok, const QString &reason)
{
    QJsonObject result = resultObject(QString(), QString(), command, before, after,
                                      ok ? int(ControllerResult::Ok) : -1);
    if (!ok)
        result.insert(QStringLiteral("error"), reason);
    write(result);
}

} // namespace WindowJournal
