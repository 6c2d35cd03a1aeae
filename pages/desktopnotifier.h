#pragma once

#include <QObject>
#include <QString>

// Desktop notifications through the session bus's notification service.
// Without a session bus, or without the service, nothing is shown and
// nothing waits. Texts go out as plain text: escaped where the service
// reads markup in the body.
class DesktopNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DesktopNotifier)

public:
    explicit DesktopNotifier(QObject *parent = nullptr);

    // False when no session bus is there: notify() then does nothing.
    bool available() const { return mAvailable; }
    // `body` may hold device text; it is never read as markup.
    void notify(const QString &summary, const QString &body);

    // `text` as a body the service shows as it is.
    static QString bodyText(const QString &text, bool serviceReadsMarkup);

signals:
    // The service took a notification (for tests and logs).
    void delivered(uint id);

private:
    bool mAvailable = false;
    // Until the service said otherwise, assume it reads markup: escaped
    // text shows its entities at worst, unescaped could show a link.
    bool mMarkup = true;
};
