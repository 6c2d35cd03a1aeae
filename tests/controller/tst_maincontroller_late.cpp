#include "devicebytes.h"
#include "fakedevice.h"
#include "instructionnum.h"
#include "maincontroller.h"
#include "netnsguard.h"
#include "playlistitem.h"

#include <QAtomicInt>
#include <QSignalSpy>
#include <QtTest>

// A device whose answer to the first state request comes just after the
// client stopped waiting for it, and so lands in the next request's wait.
// Waits out a five-second time-out: a binary of its own.
class TestMainControllerLate : public QObject
{
    Q_OBJECT

private slots:
    void lateAnswerIsNotTheNextOnes()
    {
        QAtomicInt stateRequests = 0;
        FakeDevice device(QStringLiteral("192.168.2.1"), 8000);
        device.setControlResponder([&stateRequests](const QByteArray &frame) {
            const quint8 code = quint8(frame.at(3));
            QByteArray answer = DeviceBytes::answerHead(code);
            if (code == GetUsingPlayList)
                answer += QByteArray(2, '\0') + "one.txt";
            else if (code == ReadFile)
                answer += QByteArray(4, '\0') + "a.mp4,1M,1,\r\nb.mp4,2M,3,\r\n";
            else if (code == GetDeviceState)
                answer = DeviceBytes::StateRecord().set(50, 0).set(54, 3).bytes();
            // The first state answer just misses the five-second wait; the
            // request after it is answered a little later than usual, so
            // that both arrive in one read.
            const int delay =
                code == GetDeviceState && stateRequests.fetchAndAddRelaxed(1) == 0 ? 5100 : 150;
            return QList<Chunk>{{delay, answer, false}};
        });
        QVERIFY(device.listen());

        MainController *controller = MainController::getInstance();
        QSignalSpy end(controller, &MainController::connectToDeviceEnd);
        controller->connectToDeviceInNormalMode(QStringLiteral("63V"));
        QVERIFY(end.wait(40000));
        QCOMPARE(end.count(), 1);
        QCOMPARE(end.at(0).at(0).toInt(), 0);

        QString name;
        QList<PlayListItem> items;
        int playing = -1;
        controller->getUsingPlayList(name, items, playing);
        QCOMPARE(name, QStringLiteral("one.txt"));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(1).name, QStringLiteral("b.mp4"));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestMainControllerLate)
#include "tst_maincontroller_late.moc"
