/*
 * Sends one 10000-byte file with FileDelivery to a FakeDevice that follows a scripted reply. Each
 * row checks the DeliveryResult status, its reason sentence and sent(). The rows choose the
 * device's behaviour: acknowledge, refuse, drop the connection after taking the file, or have no
 * listener at all. A separate test shows that a missing file is reported before any connection is
 * made.
 */
#include "deliveryresult.h"
#include "fakedevice.h"
#include "filedelivery.h"
#include "netnsguard.h"
#include "transferpeer.h"

#include <QTemporaryDir>
#include <QtTest>

// Registers the enum class with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(DeliveryResult::Status)

// One file at a time to a scripted device, each result with the sentence
// that says why it did not arrive.
class TestFileDelivery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(mDir.isValid()); }
    void result_data();
    void result();
    void missingFileSendsNothing();

private:
    // One temporary directory serves every row; each row rewrites clip.bin in it, and opening with
    // WriteOnly truncates the previous contents.
    QTemporaryDir mDir;
};

void TestFileDelivery::result_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<DeliveryResult::Status>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("acknowledged") << "ack" << DeliveryResult::Status::Sent << QString();
    QTest::newRow("refused by the device")
        << "nak" << DeliveryResult::Status::Refused << "the device refused clip.bin";
    // Refused at once by the system, not waited out as silence.
    QTest::newRow("nothing listening")
        << "none" << DeliveryResult::Status::NotDelivered
        << "connection refused by 192.168.2.1:8002 (sending clip.bin)";
    QTest::newRow("closed before confirming")
        << "close" << DeliveryResult::Status::NotDelivered
        << "the connection dropped before the device confirmed clip.bin";
}

void TestFileDelivery::result()
{
    QFETCH(QString, peer);
    QFETCH(DeliveryResult::Status, status);
    QFETCH(QString, reason);

    const QString path = mDir.filePath("clip.bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(10000, 'v'));
    file.close();

    // The device is held in a unique_ptr so the "none" row can leave the port with no listener. In
    // the other rows it keeps the device alive until the function returns, after send has
    // finished.
    std::unique_ptr<FakeDevice> device;
    if (peer != QLatin1String("none")) {
        device = std::make_unique<FakeDevice>(QStringLiteral("192.168.2.1"), 8002);
        if (peer == QLatin1String("close")) {
            // The whole file taken, then the connection dropped unanswered.
            device->setHandler(TransferPeer::receiving([](const TransferPeer::Transfer &) {
                return QList<Chunk>{Chunk{0, QByteArray(), true}};
            }));
        } else {
            device->setHandler(
                TransferPeer::acking(peer == QLatin1String("ack") ? '\x01' : '\x00'));
        }
        QVERIFY(device->listen());
    }

    // Only the host is passed in. The device listens on 8002, the port named in the
    // refused-connection reason, so delivery must connect to that port on its own.
    FileDelivery delivery(QStringLiteral("192.168.2.1"));
    const DeliveryResult result = delivery.send(path);
    QCOMPARE(result.status, status);
    QCOMPARE(result.reason, reason);
    // sent() must agree with the status: true only for Sent.
    QCOMPARE(result.sent(), status == DeliveryResult::Status::Sent);
}

void TestFileDelivery::missingFileSendsNothing()
{
    FakeDevice device(QStringLiteral("192.168.2.1"), 8002);
    device.setHandler(TransferPeer::acking('\x01'));
    QVERIFY(device.listen());
    FileDelivery delivery(QStringLiteral("192.168.2.1"));
    const DeliveryResult result = delivery.send(mDir.filePath("gone.bin"));
    QCOMPARE(result.status, DeliveryResult::Status::NoFile);
    QCOMPARE(result.reason, "no such file: " + mDir.filePath("gone.bin"));
    // The device would have acknowledged, so a connection count of zero proves the file was
    // checked before any connection was opened.
    QCOMPARE(device.connectionCount(), 0);
}

ORVANE_NETWORK_TEST_MAIN(TestFileDelivery)
#include "tst_filedelivery.moc"
