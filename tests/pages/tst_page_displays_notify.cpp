#include "desktopnotifier.h"
#include "displaysfleet.h"
#include "displaysmodel.h"
#include "page_displays.h"
#include "statuspoller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QtTest>

// A notification service on the test's own session bus: records what it
// is asked to show, as a desktop's would show it.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        QString summary;
        QString body;
    };
    QList<Shown> shown;

public slots:
    QStringList GetCapabilities()
    {
        return {QStringLiteral("body"), QStringLiteral("body-markup")};
    }
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        shown.append({summary, body});
        return uint(shown.size());
    }
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = version = protocolVersion = QStringLiteral("test");
        return QStringLiteral("test");
    }
};

// A display that stops answering is shown offline after two failed polls
// and a notification says so; when it answers again, another says it is
// back. A display never seen online gets none.
class TestPageDisplaysNotify : public QObject
{
    Q_OBJECT

private:
    DisplaysFleet mFleet;
    FakeNotifications mService;

    QStringList summaries() const
    {
        QStringList list;
        for (const auto &s : mService.shown)
            list << s.summary;
        return list;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFleet.isValid());
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "run under dbus-run-session");
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &mService,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        QVERIFY(mFleet.add());
        QVERIFY(mFleet.add());
    }

    void offlineAndBackAreTold()
    {
        Page_Displays page;
        QVERIFY(page.notifier()->available());
        DisplayEntry known;
        known.address = mFleet.address(0);
        known.model = QStringLiteral("63K");
        // As a search added it.
        known.name = mFleet.name(0);
        // Never answers: its address has no display.
        DisplayEntry never;
        never.address = QStringLiteral("127.0.0.99");
        never.model = QStringLiteral("63K");
        page.start();
        QCOMPARE(page.store().add({known, never}), QString());
        page.reload();
        page.poller()->setIntervalMs(1000);
        page.poller()->pollNow();
        const QString address = mFleet.address(0);
        QTRY_COMPARE_WITH_TIMEOUT(int(page.model()->row(address)->reach),
                                  int(DisplayRow::Reach::Online), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(int(page.model()->row("127.0.0.99")->reach),
                                  int(DisplayRow::Reach::Offline), 30000);
        QVERIFY(mService.shown.isEmpty());

        mFleet.stop(0);
        QTRY_COMPARE_WITH_TIMEOUT(int(page.model()->row(address)->reach),
                                  int(DisplayRow::Reach::Offline), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(summaries(), QStringList{"Display offline"}, 10000);
        // The name in the text is the display's own, shown as text.
        QVERIFY2(mService.shown.first().body.contains(mFleet.name(0)),
                 qPrintable(mService.shown.first().body));
        QVERIFY(mService.shown.first().body.contains(address));

        QVERIFY(mFleet.restart(0));
        QTRY_COMPARE_WITH_TIMEOUT(int(page.model()->row(address)->reach),
                                  int(DisplayRow::Reach::Online), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(summaries(),
                                  (QStringList{"Display offline", "Display back online"}), 10000);
        // Offline the whole time: still nothing told about it.
        QCOMPARE(page.model()->row("127.0.0.99")->reach, DisplayRow::Reach::Offline);
        QCOMPARE(mService.shown.size(), 2);
    }

    // While a display is open in the other pages it is left out of the
    // polls: its state stays as it was.
    void openDisplayIsNotPolled()
    {
        Page_Displays page;
        page.start();
        page.reload();
        page.poller()->setIntervalMs(1000);
        const QString open = mFleet.address(1);
        page.setOpenDisplay(open);
        QVERIFY(page.poller()->isSkipped(open));
        QSignalSpy polled(page.poller(), &StatusPoller::polled);
        page.poller()->pollNow();
        QTRY_VERIFY_WITH_TIMEOUT(polled.count() >= 2, 30000);
        for (const QList<QVariant> &args : qAsConst(polled))
            QVERIFY(args.first().toString() != open);
        QCOMPARE(page.model()->row(open) ? int(page.model()->row(open)->reach) : -1,
                 page.model()->row(open) ? int(DisplayRow::Reach::Unknown) : -1);
        page.setOpenDisplay(QString());
        QVERIFY(!page.poller()->isSkipped(open));
    }
};

QTEST_MAIN(TestPageDisplaysNotify)
#include "tst_page_displays_notify.moc"
