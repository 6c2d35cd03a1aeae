#include "connectresult.h"
#include "fakedevice.h"
#include "maincontroller.h"
#include "netnsguard.h"

#include <QSignalSpy>
#include <QtTest>

// A device that accepts the connection but never answers a request.
class TestMainControllerRefresh : public QObject
{
    Q_OBJECT

private slots:
    void unreadablePlaylistGivesFiveAfterThreeRefreshes()
    {
        FakeDevice device(QStringLiteral("192.168.2.1"), 8000);
        device.setControlResponder([](const QByteArray &) { return QList<Chunk>(); });
        QVERIFY(device.listen());

        MainController *controller = MainController::getInstance();
        QSignalSpy end(controller, &MainController::connectToDeviceEnd);
        controller->connectToDeviceInNormalMode(QStringLiteral("63V"));
        QVERIFY(end.wait(30000));
        QCOMPARE(end.count(), 1);
        QCOMPARE(end.at(0).at(0).toInt(), int(ConnectResult::ListsUnreadable));

        // Each refresh stops at its first unanswered request.
        const QByteArray nameRequest("\x05\x35\xA4\x0C\x03\x00", 6);
        QCOMPARE(device.frames(), QList<QByteArray>({nameRequest, nameRequest, nameRequest}));
        // The connection itself was made.
        QVERIFY(controller->isDeviceConnected());
    }
};

ORVANE_NETWORK_TEST_MAIN(TestMainControllerRefresh)
#include "tst_maincontroller_refresh.moc"
