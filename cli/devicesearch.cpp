/*
 * Collects the devices that answer one SSDP search, dropping answers that do not parse and names
 * already found.
 */
#include "devicesearch.h"

#include "searchanswer.h"
#include "socketmanager.h"

QList<DeviceItem> DeviceSearch::run()
{
    QList<DeviceItem> found;
    SocketManager *link = SocketManager::getInstance();
    const auto answers =
        QObject::connect(link, &SocketManager::ssdpSearchResult, link, [&](const QString &answer) {
            DeviceItem item;
            if (!SearchAnswer::parse(answer.toUtf8(), item))
                return;
            for (const DeviceItem &known : qAsConst(found)) {
                if (known.name == item.name)
                    return;
            }
            found.append(item);
        });
    // The handler is connected only around this call and captures `found` by reference, so only
    // answers delivered before sendSsdpDiscoverMessage returns are counted.
    link->sendSsdpDiscoverMessage();
    QObject::disconnect(answers);
    return found;
}
