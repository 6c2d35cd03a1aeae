#include "requestqueue.h"

#include <QtTest>

#include <memory>

// The one order of the pages' device requests, without a device: the link
// is busy or free as each case sets it.
class TestRequestQueue : public QObject
{
    Q_OBJECT

private:
    bool mBusy = false;
    QStringList mLog; // what ran and what was told it is gone, in order
    std::unique_ptr<RequestQueue> mQueue;

    DeviceRequest make(const QString &what, const QString &item = QString(), int row = 0)
    {
        DeviceRequest r;
        r.what = what;
        r.item = item;
        if (!item.isEmpty())
            r.find = [row] { return row; };
        const QString name = item.isEmpty() ? what : what + QLatin1Char(' ') + item;
        r.run = [this, name](int found) {
            mLog << name + (found >= 0 ? QStringLiteral(" @%1").arg(found) : QString());
        };
        r.gone = [this, name] { mLog << name + QStringLiteral(" gone"); };
        r.owner = this;
        return r;
    }

private slots:
    void init()
    {
        mBusy = false;
        mLog.clear();
        mQueue = std::make_unique<RequestQueue>([this] { return mBusy; });
    }

    void runsAtOnceWhenFree()
    {
        QCOMPARE(mQueue->submit(make("refresh")), RequestQueue::Admission::Ran);
        QCOMPARE(mLog, QStringList{"refresh"});
        QCOMPARE(mQueue->heldCount(), 0);
    }

    // Held while the link is busy, then run in the order made once it is
    // free; a repeat of the same action on the same item is held once.
    void heldInOrderAndCoalesced_data()
    {
        QTest::addColumn<QStringList>("whats"); // "what|item" per click
        QTest::addColumn<QStringList>("ran");
        QTest::newRow("distinct actions keep their order")
            << QStringList{"next|", "refresh|", "pause|"}
            << QStringList{"next", "refresh", "pause"};
        QTest::newRow("a repeat is held once")
            << QStringList{"next|", "next|", "next|", "refresh|", "next|"}
            << QStringList{"next", "refresh"};
        QTest::newRow("the same action on other items is held for each")
            << QStringList{"delete|a.mp4", "delete|b.mp4", "delete|a.mp4"}
            << QStringList{"delete a.mp4 @0", "delete b.mp4 @0"};
        QTest::newRow("a switch's two states are two actions")
            << QStringList{"switch off|", "switch on|", "switch off|"}
            << QStringList{"switch off", "switch on"};
    }

    void heldInOrderAndCoalesced()
    {
        QFETCH(QStringList, whats);
        QFETCH(QStringList, ran);
        mBusy = true;
        for (const QString &w : whats) {
            const QStringList parts = w.split(QLatin1Char('|'));
            const auto admission = mQueue->submit(make(parts.at(0), parts.at(1)));
            QVERIFY(admission == RequestQueue::Admission::Held ||
                    admission == RequestQueue::Admission::AlreadyHeld);
        }
        mQueue->runHeld();
        QVERIFY(mLog.isEmpty()); // the link is still busy
        mBusy = false;
        mQueue->runHeld();
        QCOMPARE(mLog, ran);
        QCOMPARE(mQueue->heldCount(), 0);
    }

    void atMostSixteenHeld()
    {
        mBusy = true;
        for (int i = 0; i < RequestQueue::kMaxHeld; ++i)
            QCOMPARE(mQueue->submit(make("play row", QStringLiteral("v%1.mp4").arg(i))),
                     RequestQueue::Admission::Held);
        QCOMPARE(mQueue->submit(make("play row", "v99.mp4")), RequestQueue::Admission::Refused);
        QCOMPARE(mQueue->submit(make("refresh")), RequestQueue::Admission::Refused);
        // A repeat of one held is no new request.
        QCOMPARE(mQueue->submit(make("play row", "v3.mp4")), RequestQueue::Admission::AlreadyHeld);
        mBusy = false;
        mQueue->runHeld();
        QCOMPARE(mLog.size(), RequestQueue::kMaxHeld);
        QVERIFY(!mLog.join(QLatin1Char(',')).contains(QLatin1String("v99")));
        // Room again once they ran.
        QCOMPARE(mQueue->submit(make("refresh")), RequestQueue::Admission::Ran);
    }

    // A new connection: every held request is told its item is gone and
    // none runs, then or later.
    void droppedByNewConnection()
    {
        mBusy = true;
        mQueue->submit(make("delete", "clip.mp4", 1));
        mQueue->submit(make("pause"));
        mQueue->dropAll();
        mBusy = false;
        mQueue->runHeld();
        QCOMPARE(mLog, (QStringList{"delete clip.mp4 gone", "pause gone"}));
        QCOMPARE(mQueue->heldCount(), 0);
    }

    void itemGoneWhenDue()
    {
        mBusy = true;
        mQueue->submit(make("delete", "clip.mp4", -1));
        mQueue->submit(make("delete", "outro.mp4", 2));
        mBusy = false;
        mQueue->runHeld();
        QCOMPARE(mLog, (QStringList{"delete clip.mp4 gone", "delete outro.mp4 @2"}));
    }

    // A request made while another runs (from a dialog it waits in, or as
    // its own follow-up) runs after it, not inside it.
    void oneAtATime()
    {
        DeviceRequest outer = make("delete", "clip.mp4", 1);
        outer.run = [this](int) {
            mLog << QStringLiteral("delete begins");
            QCOMPARE(mQueue->submit(make("refresh")), RequestQueue::Admission::Held);
            QVERIFY(mQueue->isRunning());
            mLog << QStringLiteral("delete ends");
        };
        QCOMPARE(mQueue->submit(outer), RequestQueue::Admission::Ran);
        QCOMPARE(mLog, (QStringList{"delete begins", "delete ends", "refresh"}));
    }

    void ownerGoneDropsIt()
    {
        auto page = std::make_unique<QObject>();
        DeviceRequest r = make("refresh");
        r.owner = page.get();
        mBusy = true;
        mQueue->submit(r);
        page.reset();
        mBusy = false;
        mQueue->runHeld();
        QVERIFY(mLog.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRequestQueue)
#include "tst_requestqueue.moc"
