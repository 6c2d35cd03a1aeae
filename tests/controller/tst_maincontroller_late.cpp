#include "connectresult.h"
#include "devicebytes.h"
#include "fakedevice.h"
#include "instructionnum.h"
#include "maincontroller.h"
#include "netnsguard.h"
#include "playlistitem.h"

#include <QSignalSpy>
#include <QtTest>

// A device whose every answer comes just after the client stopped waiting
// for it, and so lands in the next request's wait. Waits out five-second
// time-outs: a binary of its own.
class TestMainControllerLate : public QObject
{
    Q_OBJECT

private slots:
    // Seen before: a connection that reported success with an empty
    // playlist, read from the answer to the request before.
    void lateAnswersAreNotTheNextOnes()
    {
        FakeDevice device(QStringLiteral("192.168.2.1"), 8000);
        device.setControlResponder([](const QByteArray &frame) {
            const quint8 code = quint8(frame.at(3));
            QByteArray answer = DeviceBytes::answerHead(code);
            if (code == GetUsingPlayList)
                answer += QByteArray(2, '\0') + "one.txt";
            else if (code == ReadFile)
                answer += QByteArray(4, '\0') + "a.mp4,1M,1,\r\nb.mp4,2M,3,\r\n";
            else if (code == GetDeviceState)
                answer = DeviceBytes::StateRecord().set(50, 0).set(54, 3).bytes();
            return QList<Chunk>{{5100, answer, false}};
        });
        QVERIFY(device.listen());

        MainController *controller = MainController::getInstance();
        QSignalSpy end(controller, &MainController::connectToDeviceEnd);
        controller->connectToDeviceInNormalMode(QStringLiteral("63V"));
        QVERIFY(end.wait(60000));
        QCOMPARE(end.count(), 1);

        // No request was answered in time: the playlist could not be read.
        QCOMPARE(end.at(0).at(0).toInt(), int(ConnectResult::ListsUnreadable));
        QString name;
        QList<PlayListItem> items;
        int playing = -1;
        controller->getUsingPlayList(name, items, playing);
        QVERIFY2(name.isEmpty() && items.isEmpty(), qPrintable(name));
    }
};

ORVANE_NETWORK_TEST_MAIN(TestMainControllerLate)
#include "tst_maincontroller_late.moc"
