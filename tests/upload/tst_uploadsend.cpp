#include "debuglines.h"
#include "fakedevice.h"
#include "filesendworker.h"
#include "netnsguard.h"
#include "socketmanager.h"
#include "transferpeer.h"
#include "uploadreports.h"
#include "uploadresult.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// Batches sent by a worker living on its own thread, as the controller runs
// it: requests arrive as queued calls, reports come back queued.
class TestUploadSend : public QObject
{
    Q_OBJECT

signals:
    void startSendFiles(QStringList fileNames, QString ipAddr, DeviceInfo info);
    void progressReceived(QString fileName, int progress, int ret);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void singleFileEndReport_data();
    void singleFileEndReport();
    void missingFileSkipped();
    void emptyBatchOnlyConnects();
    void batchWithoutAddressSaysSo();
    void eachBatchHasItsOwnConnection();
    void deviceNotListening();
    void contentCutShortEndsAsFailed();
    void cutFileDoesNotTakeNextFileAlong();
    void answeredPlaylistDoesNotAcknowledgeNextFile();
    void relayedProgressMapping_data();
    void relayedProgressMapping();
    // Leaves the worker thread with its stop request set; keep it last.
    void stopRequestEndsBatchBetweenFiles();

private:
    QString makeFile(const QString &name, const QByteArray &content);
    void runBatch(const QStringList &files);
    QStringList endReports() const;

    QTemporaryDir mDir;
    QThread *mThread = nullptr;
    FileSendWorker *mWorker = nullptr;
    FakeDevice *mDevice = nullptr;
    QSignalSpy *mSpy = nullptr;
};

using UploadReports::Report;
using UploadReports::report;

void TestUploadSend::initTestCase()
{
    QVERIFY(mDir.isValid());
    qRegisterMetaType<DeviceInfo>();
    mThread = new QThread;
    mWorker = new FileSendWorker;
    mWorker->moveToThread(mThread);
    connect(mThread, &QThread::finished, mWorker, &QObject::deleteLater);
    connect(this, &TestUploadSend::startSendFiles, mWorker, &FileSendWorker::sendFiles);
    connect(mWorker, &FileSendWorker::fileSendProgress, this, &TestUploadSend::progressReceived);
    mThread->start();
}

void TestUploadSend::cleanupTestCase()
{
    mThread->quit();
    QVERIFY(mThread->wait(10000));
    delete mThread;
}

void TestUploadSend::init()
{
    mDevice = new FakeDevice(QStringLiteral("192.168.2.1"), 8002);
    mDevice->setHandler(TransferPeer::acking('\x01'));
    QVERIFY(mDevice->listen());
    mSpy = new QSignalSpy(this, &TestUploadSend::progressReceived);
}

void TestUploadSend::cleanup()
{
    delete mSpy;
    mSpy = nullptr;
    delete mDevice;
    mDevice = nullptr;
}

QString TestUploadSend::makeFile(const QString &name, const QByteArray &content)
{
    const QString path = mDir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Queues the batch like the controller does and returns once the worker has
// finished it and every report has arrived here.
void TestUploadSend::runBatch(const QStringList &files)
{
    emit startSendFiles(files, QStringLiteral("192.168.2.1"), DeviceInfo());
    QVERIFY(QMetaObject::invokeMethod(
        mWorker, [] {}, Qt::BlockingQueuedConnection));
    QCoreApplication::sendPostedEvents(this);
}

// The reports other than those relayed while content is on the wire.
QStringList TestUploadSend::endReports() const
{
    QStringList reports;
    for (const QList<QVariant> &r : qAsConst(*mSpy)) {
        const int progress = r.at(1).toInt();
        if (progress < 100 && r.at(2).toInt() == 0 && progress != 10)
            continue;
        reports << report(r);
    }
    return reports;
}

void TestUploadSend::singleFileEndReport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<char>("ack");
    QTest::addColumn<int>("endResult");

    QTest::newRow("firmware accepted") << "HV_orb_3.2.bin" << '\x01' << int(UploadResult::Sent);
    QTest::newRow("firmware refused with 0x00")
        << "HV_orb_3.2.bin" << '\x00' << int(UploadResult::NotSent);
    QTest::newRow("refused with another byte")
        << "update.img" << '\x02' << int(UploadResult::NotSent);
    QTest::newRow("playlist file, no answer awaited")
        << "list.txt" << '\x01' << int(UploadResult::Sent);
    QTest::newRow("unlisted image type sent as it is")
        << "photo.jpeg" << '\x01' << int(UploadResult::Sent);
}

// A file without a video or image extension goes out unchanged, without a
// transcode report, and ends with the device's verdict.
void TestUploadSend::singleFileEndReport()
{
    QFETCH(QString, name);
    QFETCH(char, ack);
    QFETCH(int, endResult);

    mDevice->setHandler(TransferPeer::acking(ack));
    QByteArray content(30000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + 3);
    const QString path = makeFile(name, content);

    runBatch({path});

    // endReports() keeps any (path, 10, 0): relayed progress cannot map to 10
    // here, since the first chunk is already 13 % of the file.
    for (const QList<QVariant> &r : qAsConst(*mSpy))
        QCOMPARE(r.at(0).toString(), path);
    QCOMPARE(endReports(), QStringList{report(path, 100, endResult)});
    QVERIFY(mDevice->waitForBytes(1 + 16 + name.size() + content.size(), 5000));
    bool wellFormed = false;
    const auto files = TransferPeer::parse(mDevice->received(), &wellFormed);
    QVERIFY(wellFormed);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).name, name.toUtf8());
    QCOMPARE(files.at(0).content, content);
}

// A missing path ends at once without any transfer; the rest of the batch
// still goes out on the same connection.
void TestUploadSend::missingFileSkipped()
{
    const QString missing = mDir.filePath(QStringLiteral("gone.bin"));
    const QString missingVideo = mDir.filePath(QStringLiteral("gone-too.bin"));
    const QString firmware = makeFile(QStringLiteral("HV_orb_fw.bin"), "firmware");
    const QString playlist = makeFile(QStringLiteral("list.txt"), "a.mp4,1M,1,\r\n");

    runBatch({missing, firmware, missingVideo, playlist});

    QCOMPARE(endReports(), (QStringList{report(missing, 100, UploadResult::NotSent),
                                        report(firmware, 100, UploadResult::Sent),
                                        report(missingVideo, 100, UploadResult::NotSent),
                                        report(playlist, 100, UploadResult::Sent)}));
    QCOMPARE(mDevice->connectionCount(), 1);
    // The playlist is not acknowledged, so its bytes may still be on the way.
    QVERIFY(mDevice->waitForBytes(2 * (1 + 16) + 13 + 8 + 8 + 13, 5000));
    bool wellFormed = false;
    const auto files = TransferPeer::parse(mDevice->received(), &wellFormed);
    QVERIFY(wellFormed);
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).name, QByteArray("HV_orb_fw.bin"));
    QCOMPARE(files.at(0).content, QByteArray("firmware"));
    QCOMPARE(files.at(1).name, QByteArray("list.txt"));
}

void TestUploadSend::emptyBatchOnlyConnects()
{
    runBatch({});
    QVERIFY(mDevice->waitForConnections(1, 5000));
    QCOMPARE(mSpy->count(), 0);
    QCOMPARE(mDevice->received(), QByteArray());
}

// Without an address no transfer connection can be opened: the log says
// why, and the file ends as not sent.
void TestUploadSend::batchWithoutAddressSaysSo()
{
    const QString path = makeFile(QStringLiteral("HV_orb_nowhere.bin"), "firmware");
    DebugLines log;
    emit startSendFiles({path}, QString(), DeviceInfo());
    QVERIFY(QMetaObject::invokeMethod(
        mWorker, [] {}, Qt::BlockingQueuedConnection));
    QCoreApplication::sendPostedEvents(this);
    QVERIFY(!mSpy->isEmpty());
    QCOMPARE(report(mSpy->last()), report(path, 100, UploadResult::NotSent));
    QCOMPARE(log.taken().count(QStringLiteral("no device address, the files cannot be sent")), 1);
    QCOMPARE(mDevice->connectionCount(), 0);
}

void TestUploadSend::eachBatchHasItsOwnConnection()
{
    const QString first = makeFile(QStringLiteral("one.bin"), "1");
    const QString second = makeFile(QStringLiteral("two.bin"), "22");
    emit startSendFiles({first}, QStringLiteral("192.168.2.1"), DeviceInfo());
    runBatch({second});

    QCOMPARE(endReports(), (QStringList{report(first, 100, UploadResult::Sent),
                                        report(second, 100, UploadResult::Sent)}));
    QCOMPARE(mDevice->connectionCount(), 2);
    bool wellFormed = false;
    const auto onFirst = TransferPeer::parse(mDevice->received(0), &wellFormed);
    QVERIFY(wellFormed);
    const auto onSecond = TransferPeer::parse(mDevice->received(1), &wellFormed);
    QVERIFY(wellFormed);
    QCOMPARE(onFirst.size(), 1);
    QCOMPARE(onSecond.size(), 1);
    QCOMPARE(onFirst.at(0).name, QByteArray("one.bin"));
    QCOMPARE(onSecond.at(0).name, QByteArray("two.bin"));
}

// Nothing listens: the file fails, and the next one is tried all the same.
void TestUploadSend::deviceNotListening()
{
    delete mDevice;
    mDevice = nullptr;
    const QString first = makeFile(QStringLiteral("a.bin"), QByteArray(5000, 'a'));
    const QString second = makeFile(QStringLiteral("b.bin"), "b");

    runBatch({first, second});

    const QStringList reports = endReports();
    QVERIFY(reports.size() >= 2);
    QCOMPARE(reports.at(reports.size() - 2), report(first, 100, UploadResult::NotSent));
    QCOMPARE(reports.last(), report(second, 100, UploadResult::NotSent));
    for (const Report &r : reports.mid(0, reports.size() - 2))
        QCOMPARE(r, report(first, 100,
                           UploadResult::TransferFailed)); // the transfer's own failure report
}

// The file shrinks while it is being sent and the device acknowledges all
// the same: the transfer's own failure report must not be followed by a
// success.
void TestUploadSend::contentCutShortEndsAsFailed()
{
    const QString path = makeFile(QStringLiteral("shrinking.bin"), QByteArray(16 << 20, 's'));
    mDevice->setHandler([path](FakeDevice::Session &s) {
        QList<Chunk> out;
        if (!s.authed) {
            s.authed = true;
            QFile::resize(path, 0);
            out.append({0, QByteArray(1, '\x01'), false});
        }
        return out;
    });

    runBatch({path});

    QCOMPARE(endReports(), (QStringList{report(path, 100, UploadResult::TransferFailed),
                                        report(path, 100, UploadResult::NotSent)}));
}

// The file shrinks half-way while the device waits for the rest of it: the
// next file of the batch must reach the device whole, on a connection of
// its own, and only it is reported sent.
void TestUploadSend::cutFileDoesNotTakeNextFileAlong()
{
    const QString cut = mDir.filePath(QStringLiteral("cut.bin"));
    {
        QFile f(cut);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.resize(64 << 20));
    }
    const QString next = makeFile(QStringLiteral("HV_orb_next.bin"), QByteArray(3000, 'n'));
    const FakeDevice::Handler acker = TransferPeer::acking('\x01');
    mDevice->setHandler([acker, cut](FakeDevice::Session &s) {
        if (s.index == 0 && !s.authed && s.pending.size() > 64 * 1024) {
            s.authed = true;
            QFile::resize(cut, 0);
        }
        return acker(s);
    });

    runBatch({cut, next});

    QCOMPARE(endReports(), (QStringList{report(cut, 100, UploadResult::TransferFailed),
                                        report(cut, 100, UploadResult::NotSent),
                                        report(next, 100, UploadResult::Sent)}));
    QCOMPARE(mDevice->connectionCount(), 2);
    bool wellFormed = false;
    const auto files = TransferPeer::parse(mDevice->received(1), &wellFormed);
    QVERIFY(wellFormed);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).name, QByteArray("HV_orb_next.bin"));
    QCOMPARE(files.at(0).content, QByteArray(3000, 'n'));
}

// A device that answers playlist files too, then refuses the next file:
// the playlist's answer must not report that file sent.
void TestUploadSend::answeredPlaylistDoesNotAcknowledgeNextFile()
{
    const QString playlist = makeFile(QStringLiteral("list.txt"), "a.mp4,1M,1,\r\n");
    const QString refused = makeFile(QStringLiteral("update.img"), QByteArray(20000, 'u'));
    auto answered = std::make_shared<QAtomicInt>(0);
    mDevice->setHandler([answered](FakeDevice::Session &s) {
        QList<Chunk> out;
        for (;;) {
            bool wellFormed = false;
            const auto files = TransferPeer::parse(s.pending, &wellFormed);
            if (files.isEmpty())
                break;
            const TransferPeer::Transfer &file = files.first();
            s.pending.remove(0, 1 + 16 + file.name.size() + file.content.size());
            out.append(
                {0, QByteArray(1, answered->fetchAndAddOrdered(1) == 0 ? '\x01' : '\x00'), false});
        }
        return out;
    });

    runBatch({playlist, refused});

    QCOMPARE(endReports(), (QStringList{report(playlist, 100, UploadResult::Sent),
                                        report(refused, 100, UploadResult::NotSent)}));
    QCOMPARE(answered->loadAcquire(), 2);
}

void TestUploadSend::relayedProgressMapping_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("result");

    const int running = TransferProgress::Running;
    const int underWay = UploadResult::UnderWay;
    QTest::newRow("0 -> 10") << 0 << running << 10 << underWay;
    QTest::newRow("1 -> 10") << 1 << running << 10 << underWay;
    QTest::newRow("10 -> 19") << 10 << running << 19 << underWay;
    QTest::newRow("50 -> 55") << 50 << running << 55 << underWay;
    QTest::newRow("98 -> 98") << 98 << running << 98 << underWay;
    QTest::newRow("99 -> 99") << 99 << running << 99 << underWay;
    QTest::newRow("transfer failure stays 100")
        << 100 << int(TransferProgress::Failed) << 100 << int(UploadResult::TransferFailed);
}

void TestUploadSend::relayedProgressMapping()
{
    QFETCH(int, progress);
    QFETCH(int, state);
    QFETCH(int, expected);
    QFETCH(int, result);

    const QString name = QStringLiteral("/somewhere/clip.mp4");
    emit SocketManager::getInstance()->fileSendProgress(name, progress, state);
    QVERIFY(QMetaObject::invokeMethod(
        mWorker, [] {}, Qt::BlockingQueuedConnection));
    QCoreApplication::sendPostedEvents(this);
    QCOMPARE(mSpy->count(), 1);
    QCOMPARE(report(mSpy->at(0)), report(name, expected, result));
}

void TestUploadSend::stopRequestEndsBatchBetweenFiles()
{
    const QString first = makeFile(QStringLiteral("first.bin"), "1");
    const QString second = makeFile(QStringLiteral("second.bin"), "2");
    const QString third = makeFile(QStringLiteral("third.bin"), "3");
    // Requested on the worker thread the moment the first file has ended,
    // as the controller would at exit.
    connect(
        mWorker, &FileSendWorker::fileSendProgress, mWorker,
        [](const QString &, int progress, int) {
            if (progress == 100)
                QThread::currentThread()->requestInterruption();
        },
        Qt::DirectConnection);

    runBatch({first, second, third});

    QCOMPARE(endReports(), QStringList{report(first, 100, UploadResult::Sent)});
    bool wellFormed = false;
    const auto files = TransferPeer::parse(mDevice->received(), &wellFormed);
    QVERIFY(wellFormed);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).name, QByteArray("first.bin"));
}

ORVANE_NETWORK_TEST_MAIN(TestUploadSend)
#include "tst_uploadsend.moc"
