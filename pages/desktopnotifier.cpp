/*
 * Sends desktop notifications as asynchronous session-bus calls to the notification service, so no
 * call waits for its reply. The constructor asks the service once for its capabilities and records
 * whether it reads body markup; notify() then builds each body through bodyText() with that answer
 * and reports an accepted notification through delivered().
 */
#include "desktopnotifier.h"

#include "devicetext.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QVariantMap>

namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
// How long the service shows one, in ms.
constexpr int kExpireMs = 10000;

// Every call goes to the same service, object path and interface; only the method name differs.
QDBusMessage call(const char *method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                          QString::fromLatin1(kInterface),
                                          QString::fromLatin1(method));
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    mAvailable = bus.isConnected();
    if (!mAvailable)
        return;
    // The watcher is parented to this object, and deleteLater in the handler frees it once the
    // reply arrives.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QStringList> reply = *w;
        // No service yet: keep escaping, the safe reading.
        if (!reply.isError())
            mMarkup = reply.value().contains(QStringLiteral("body-markup"));
        w->deleteLater();
    });
}

QString DesktopNotifier::bodyText(const QString &text, bool serviceReadsMarkup)
{
    const QString plain = DeviceText::isolated(text);
    // Isolated first, then escaped when the service reads markup, so "<b>" in a device name shows
    // as those characters.
    return serviceReadsMarkup ? plain.toHtmlEscaped() : plain;
}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    if (!mAvailable)
        return;
    QDBusMessage message = call("Notify");
    // Arguments in the order Notify takes them: application name, id to replace (0 for a new one),
    // icon name, summary, body, no actions, no hints, and the timeout.
    message << QStringLiteral("Orvane") << 0u << QStringLiteral("orvane") << summary
            << bodyText(body, mMarkup) << QStringList() << QVariantMap() << kExpireMs;
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            // Nothing to show it: the table says the same.
            qDebug() << "DesktopNotifier: not shown:" << reply.error().message();
        else
            emit delivered(reply.value());
        w->deleteLater();
    });
}
