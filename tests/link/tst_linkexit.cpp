// The link outlives the application object and the upload thread; ending the
// program in any state must neither crash nor hang nor complain.
#include "fakedevice.h"
#include "linktestsupport.h"
#include "netnsguard.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using LinkTest::StuckListener;

class TestLinkExit : public QObject
{
    Q_OBJECT

private slots:
    void programEnds_data();
    void programEnds();
};

void TestLinkExit::programEnds_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("fileSize");
    QTest::newRow("link never used") << "idle" << 0;
    QTest::newRow("after an upload on a finished thread") << "uploaded" << 100;
    QTest::newRow("quit during an upload") << "uploading" << 64 * 1024 * 1024;
}

void TestLinkExit::programEnds()
{
    QFETCH(QString, mode);
    QFETCH(int, fileSize);
    FakeDevice control(QStringLiteral("192.168.2.1"), 8000);
    FakeDevice transfer(QStringLiteral("192.168.2.1"), 8002);
    StuckListener stuck("192.168.0.1", 8002);
    QVERIFY(control.listen());
    QVERIFY(transfer.listen());
    QVERIFY(stuck.ok());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("list.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(fileSize));
    file.close();

    QProcess probe;
    probe.start(QStringLiteral(LINK_EXIT_PROBE), {mode, path});
    QVERIFY(probe.waitForFinished(30000));
    const QByteArray out = probe.readAllStandardOutput();
    const QByteArray err = probe.readAllStandardError();

    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QVERIFY(out.contains("probe: done"));
    for (const char *complaint : {"QObject::", "QSocketNotifier", "QThread", "QTimer",
                                  "QAbstractSocket", "QNativeSocketEngine"})
        QVERIFY2(!err.contains(complaint), err.constData());
    if (mode == QLatin1String("uploaded")) {
        // The probe may end before the device's thread has read it all: the
        // bytes are on their way, not yet counted.
        const int expected = 1 + 16 + 8 + fileSize;
        QVERIFY(transfer.waitForBytes(expected, 5000));
        QCOMPARE(transfer.received(0).size(), expected);
    }
}

ORVANE_NETWORK_TEST_MAIN(TestLinkExit)
#include "tst_linkexit.moc"
