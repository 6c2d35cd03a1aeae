// The file-transfer connection: bytes on the wire, acknowledgement rules,
// progress reports, failures and stopping at program exit. Transfers run on a
// worker thread, as in the program.
#include "fakedevice.h"
#include "linktestsupport.h"
#include "netnsguard.h"
#include "processstats.h"
#include "socketmanager.h"
#include "tcptable.h"
#include "transferpeer.h"

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using LinkTest::bytes;
using LinkTest::StalledListener;
using LinkTest::StuckListener;

namespace {

// Fills size bytes with (i * 7 + i / 251) mod 256, so the run does not repeat every 256 bytes and
// misplaced or dropped chunks show up. For example, byte 0 is 0 but byte 256 is 1, and byte 251 is
// 1758 mod 256 = 222.
QByteArray pattern(int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xFF);
    return out;
}

using TransferPeer::stream;

// A device that takes the content slowly (about 16 MB/s), keeps nothing but
// a count and acknowledges once everything has arrived.
class SlowSink
{
public:
    // Runs the listener on its own thread. The blocking invocation makes listen() finish, and
    // mListening hold its result, before the constructor returns.
    SlowSink(const QString &address, quint16 port, qint64 expected)
    {
        mThread.start();
        mServer = new QTcpServer;
        mServer->moveToThread(&mThread);
        QMetaObject::invokeMethod(
            mServer,
            [this, address, port, expected] {
                mListening = mServer->listen(QHostAddress(address), port);
                QObject::connect(mServer, &QTcpServer::newConnection, mServer, [this, expected] {
                    QTcpSocket *socket = mServer->nextPendingConnection();
                    // A 64 KiB read buffer keeps the rest of the data in the kernel, so the sender
                    // is held to the sink's pace.
                    socket->setReadBufferSize(64 * 1024);
                    auto *tick = new QTimer(socket);
                    QObject::connect(tick, &QTimer::timeout, socket, [this, socket, expected] {
                        // At most 80 KiB every 5 ms: 80 × 1024 × 200 = 16 384 000 bytes a second.
                        mReceived += socket->read(80 * 1024).size();
                        // mAcked makes the single 0x01 go out once, however many ticks follow.
                        if (!mAcked && mReceived >= expected) {
                            mAcked = true;
                            socket->write("\x01");
                        }
                    });
                    tick->start(5);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    // Deletes the server on its own thread, which also deletes the accepted sockets and their
    // timers as its children, and only then stops the thread.
    ~SlowSink()
    {
        QMetaObject::invokeMethod(
            mServer, [this] { delete mServer; }, Qt::BlockingQueuedConnection);
        mThread.quit();
        mThread.wait();
    }
    bool listening() const { return mListening; }

private:
    QThread mThread;
    QTcpServer *mServer = nullptr;
    bool mListening = false;
    bool mAcked = false;
    qint64 mReceived = 0;
};

} // namespace

// Drives the shared link's file transfers against fake devices and bare listeners, running every
// transfer on mWorker as the program does.
class TestLinkTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void noConnectionBeforeConnect();
    void emptyAddressRefused();
    void emptyAddressSendsNothingToTheLastDevice();
    void clipHeaderOnTheWire();
    void sendFile_data();
    void sendFile();
    void filesFollowEachOtherOnOneConnection();
    void unreadableFileIsNotAnnounced();
    void debugLines_data();
    void debugLines();
    void progressIsCappedAndPaced();
    void connectionDown_data();
    void connectionDown();
    void interruptionStopsTransfer_data();
    void interruptionStopsTransfer();
    void cutFileEndsItsConnection_data();
    void cutFileEndsItsConnection();
    void droppedConnectionStopsReading();
    void answeredPlaylistDoesNotCountForNextFile();
    void latePlaylistAnswerDoesNotCountForNextFile();

private:
    // Runs job on the worker thread, waits for it and returns its int; -1 remains if the job never
    // ran. Because the call blocks, the by-reference capture stays valid, and it must not be
    // called from the worker thread itself.
    int onWorker(const std::function<int()> &job);
    // Connects to 192.168.2.1 at `port` and sends one file there from the
    // worker thread; its result.
    int sendOne(const QString &path, quint16 port = 8002);
    // The device's transfer port on 192.168.2.1, answering every file with
    // `ack`; null when the port is taken.
    std::unique_ptr<FakeDevice> answeringDevice(const QByteArray &ack);
    // Sends two files one after the other on one transfer connection to
    // 192.168.2.1 from the worker thread; their results.
    QPair<int, int> sendTwo(const QString &first, const QString &second);
    // Writes content to a file in mDir and returns its path, or an empty string when the file
    // cannot be written whole.
    QString makeFile(const QString &name, const QByteArray &content);
    // Sets a file's length without writing content, so large sizes cost no writing and read back
    // as zeros; returns an empty path on failure.
    QString makeSparseFile(const QString &name, qint64 size);

    // One instance for the whole process, so the transfer connection that one test opens is still
    // there for the next.
    SocketManager *mLink = SocketManager::getInstance();
    QThread mWorker;
    // Lives on mWorker, so every invocation aimed at it runs on that thread.
    QObject *mWorkerContext = nullptr;
    QTemporaryDir mDir;
};

void TestLinkTransfer::initTestCase()
{
    QVERIFY(mDir.isValid());
    mWorkerContext = new QObject;
    mWorkerContext->moveToThread(&mWorker);
    mWorker.start();
}

// The context is deleted on its own thread while that thread still runs, and only then is the
// thread stopped.
void TestLinkTransfer::cleanupTestCase()
{
    QMetaObject::invokeMethod(
        mWorkerContext, [this] { delete mWorkerContext; }, Qt::BlockingQueuedConnection);
    mWorker.quit();
    mWorker.wait();
}

int TestLinkTransfer::onWorker(const std::function<int()> &job)
{
    int result = -1;
    QMetaObject::invokeMethod(
        mWorkerContext, [&] { result = job(); }, Qt::BlockingQueuedConnection);
    return result;
}

int TestLinkTransfer::sendOne(const QString &path, quint16 port)
{
    // Connect and send run in one job so that both happen on the worker thread. The connect result
    // is not checked, so a failed connect shows up in the send result.
    return onWorker([&] {
        mLink->connectToFilePort(QStringLiteral("192.168.2.1"), port);
        QFile file(path);
        return mLink->sendFileToHost(file);
    });
}

// Null when the port cannot be listened on, which callers catch with QVERIFY.
std::unique_ptr<FakeDevice> TestLinkTransfer::answeringDevice(const QByteArray &ack)
{
    auto device = std::make_unique<FakeDevice>(QStringLiteral("192.168.2.1"), 8002);
    if (!device->listen())
        return nullptr;
    device->setHandler(TransferPeer::answeringAll(ack));
    return device;
}

// There is only one connectToFilePort call, so the second file must travel on the first file's
// connection. A -1 in either slot means the job did not run.
QPair<int, int> TestLinkTransfer::sendTwo(const QString &first, const QString &second)
{
    QPair<int, int> results(-1, -1);
    onWorker([&] {
        mLink->connectToFilePort(QStringLiteral("192.168.2.1"), 8002);
        QFile a(first);
        QFile b(second);
        results.first = mLink->sendFileToHost(a);
        results.second = mLink->sendFileToHost(b);
        return 0;
    });
    return results;
}

QString TestLinkTransfer::makeFile(const QString &name, const QByteArray &content)
{
    const QString path = mDir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

QString TestLinkTransfer::makeSparseFile(const QString &name, qint64 size)
{
    const QString path = mDir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return QString();
    return path;
}

// The first test slot, since QtTest runs slots in declaration order, so the shared link has no
// transfer connection yet.
void TestLinkTransfer::noConnectionBeforeConnect()
{
    const QString path = makeFile("early.mp4", "content");
    QSignalSpy progress(mLink, &SocketManager::fileSendProgress);
    // Also fails the test if this exact debug line never appears.
    QTest::ignoreMessage(QtDebugMsg, "mTransferTcpSocket has not connected..");
    QCOMPARE(onWorker([&] {
                 QFile file(path);
                 return mLink->sendFileToHost(file);
             }),
             int(TransferResult::NotDelivered));
    // A file that never went out reports no progress at all.
    QCOMPARE(progress.count(), 0);
}

void TestLinkTransfer::emptyAddressRefused()
{
    QTest::ignoreMessage(QtDebugMsg, "wrong parameter");
    QCOMPARE(onWorker([&] { return mLink->connectToFilePort(QString(), 8002); }),
             int(FilePortResult::NoAddress));
}

// A batch without an address must not reuse the previous batch's connection:
// its files would reach the device of that batch.
void TestLinkTransfer::emptyAddressSendsNothingToTheLastDevice()
{
    // The first send leaves the link with a working connection to this device, the connection that
    // the empty-address batch must not use.
    const std::unique_ptr<FakeDevice> device = answeringDevice("\x01");
    QVERIFY(device);
    const QString first = makeFile("first.mp4", pattern(3000));
    const QString second = makeFile("second.mp4", pattern(2000));
    QCOMPARE(sendOne(first), int(TransferResult::Sent));
    // Snapshot of every byte received so far, compared after the second attempt.
    const QByteArray before = device->received();

    QTest::ignoreMessage(QtDebugMsg, "wrong parameter");
    QTest::ignoreMessage(QtDebugMsg, "mTransferTcpSocket has not connected..");
    QCOMPARE(onWorker([&] {
                 mLink->connectToFilePort(QString(), 8002);
                 QFile file(second);
                 return mLink->sendFileToHost(file);
             }),
             int(TransferResult::NotDelivered));
    QTest::qWait(200); // what was written would arrive by now
    // Nothing new reached the device.
    QCOMPARE(device->received(), before);
}

void TestLinkTransfer::clipHeaderOnTheWire()
{
    const std::unique_ptr<FakeDevice> device = answeringDevice("\x01");
    QVERIFY(device);
    const QByteArray content = pattern(10000);
    const QString path = makeFile("clip.mp4", content);

    QCOMPARE(sendOne(path), int(TransferResult::Sent));

    // Header traced for clip.mp4 with 10000 bytes. It starts with the byte 0x01, then an 8-byte
    // big-endian total 0x2728 = 10024, which counts everything after the first byte (8 + 8 + 8
    // name bytes + 10000). Next comes the name length 8 in eight more bytes, then the name, then
    // the content directly.
    const QByteArray head =
        bytes({0x01, 0, 0, 0, 0, 0, 0, 0x27, 0x28, 0, 0, 0, 0, 0, 0, 0, 0x08}) + "clip.mp4";
    QCOMPARE(device->received(0), head + content);
}

// Rows cover the answer rules. A first byte of 0x01 means success whatever follows, and any other
// byte refuses and is logged as a signed number (0xFF as -1). An empty file still waits for its
// answer. Only a lowercase .txt name skips the wait, so its 0x00 answer is ignored and a timeout
// line is logged.
void TestLinkTransfer::sendFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    QTest::newRow("acknowledged") << "clip.mp4" << 10000 << QByteArray("\x01")
                                  << int(TransferResult::Sent) << QString();
    QTest::newRow("acknowledged, more bytes follow")
        << "clip.mp4" << 10000 << bytes({0x01, 0x00, 0x05}) << int(TransferResult::Sent)
        << QString();
    QTest::newRow("answer 00 refuses")
        << "clip.mp4" << 10000 << bytes({0x00}) << int(TransferResult::DeviceRefused)
        << "after send file, receive response: 0";
    QTest::newRow("answer FF refuses")
        << "clip.mp4" << 10000 << bytes({0xFF}) << int(TransferResult::DeviceRefused)
        << "after send file, receive response: -1";
    QTest::newRow("empty file waits for the answer")
        << "empty.mp4" << 0 << bytes({0x00}) << int(TransferResult::DeviceRefused)
        << "after send file, receive response: 0";
    QTest::newRow("empty file acknowledged")
        << "empty.mp4" << 0 << QByteArray("\x01") << int(TransferResult::Sent) << QString();
    QTest::newRow("exact multiple of a chunk")
        << "two.bin" << 8192 << QByteArray("\x01") << int(TransferResult::Sent) << QString();
    // The name length in the header counts UTF-8 bytes, which is how stream(name.toUtf8(), ...)
    // builds the check below.
    QTest::newRow("non-ASCII name counted in bytes")
        << QStringLiteral("vid\u00e9o \u00fc\u4e2d.mp4") << 5000 << QByteArray("\x01")
        << int(TransferResult::Sent) << QString();
    QTest::newRow(".txt does not wait for the answer")
        << "list.txt" << 300 << bytes({0x00}) << int(TransferResult::Sent)
        << "after send file receive timeout";
    // The suffix check is case-sensitive: LIST.TXT is awaited and refused.
    QTest::newRow(".TXT waits for the answer")
        << "LIST.TXT" << 300 << bytes({0x00}) << int(TransferResult::DeviceRefused)
        << "after send file, receive response: 0";
}

void TestLinkTransfer::sendFile()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QByteArray, ack);
    QFETCH(int, result);
    QFETCH(QString, message);

    const std::unique_ptr<FakeDevice> device = answeringDevice(ack);
    QVERIFY(device);
    const QByteArray content = pattern(size);
    const QString path = makeFile(name, content);
    QVERIFY(!path.isEmpty());
    QSignalSpy progress(mLink, &SocketManager::fileSendProgress);

    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    QCOMPARE(sendOne(path), result);

    // The bytes may still be arriving when the call returns, so the check waits for the full
    // length first.
    const QByteArray expected = stream(name.toUtf8(), content);
    QVERIFY(device->waitForBytes(expected.size(), 5000));
    QCOMPARE(device->received(0), expected);
    // An empty file sends no progress reports.
    if (size == 0)
        QCOMPARE(progress.count(), 0);
    // Running reports carry the file path and stay at 99 or below; 100 appears only together with
    // Failed in the tests below.
    for (const auto &args : progress) {
        QCOMPARE(args.at(0).toString(), path);
        QVERIFY(args.at(1).toInt() <= 99);
        QCOMPARE(args.at(2).toInt(), int(TransferProgress::Running));
    }
}

void TestLinkTransfer::filesFollowEachOtherOnOneConnection()
{
    const std::unique_ptr<FakeDevice> device = answeringDevice("\x01");
    QVERIFY(device);
    const QByteArray first = pattern(5000);
    const QByteArray second = pattern(123);
    const QString firstPath = makeFile("first.mp4", first);
    const QString secondPath = makeFile("second.jpg", second);

    QCOMPARE(sendTwo(firstPath, secondPath),
             qMakePair(int(TransferResult::Sent), int(TransferResult::Sent)));

    // Both files travel back to back on a single connection, the second header right after the
    // first file's content.
    QCOMPARE(device->connectionCount(), 1);
    QCOMPARE(device->received(0), stream("first.mp4", first) + stream("second.jpg", second));
}

// Regression: a header for content that could not be read made the device
// take the next file's bytes for it.
void TestLinkTransfer::unreadableFileIsNotAnnounced()
{
    const std::unique_ptr<FakeDevice> device = answeringDevice("\x01");
    QVERIFY(device);
    QTemporaryDir dir;
    const QString unreadable = dir.filePath(QStringLiteral("folder.mp4"));
    // A folder at this path cannot be read as a file, so the first send fails before anything of
    // it is written.
    QVERIFY(QDir().mkpath(unreadable));
    const QByteArray content = pattern(700);
    const QString readable = makeFile("after.mp4", content);
    QSignalSpy progress(mLink, &SocketManager::fileSendProgress);

    const QPair<int, int> results = sendTwo(unreadable, readable);

    QCOMPARE(results.first, int(TransferResult::NotDelivered));
    QCOMPARE(results.second, int(TransferResult::Sent));
    QCOMPARE(progress.count(), 1);
    // The folder's one report is 100 with Failed, and the 700-byte file adds none.
    QCOMPARE(progress.at(0), (QList<QVariant>{unreadable, 100, int(TransferProgress::Failed)}));
    // The device got no header for the folder, only the second file's stream.
    QCOMPARE(device->received(0), stream("after.mp4", content));
}

// Expected debug output, line by line and in order. totallen is the header total (10000 + 16 + 8 =
// 10024), and buffer1[0..7] are its eight bytes as signed numbers, 39 and 40 being 0x27 and 0x28.
// senddata size is 16 plus the 8 name bytes.
void TestLinkTransfer::debugLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<QStringList>("lines");

    const QStringList clipHead{"Tesk: SocketManager::connectToFilePort",
                               " totallen: 10024",
                               "buffer1[0] = 0",
                               "buffer1[1] = 0",
                               "buffer1[2] = 0",
                               "buffer1[3] = 0",
                               "buffer1[4] = 0",
                               "buffer1[5] = 0",
                               "buffer1[6] = 39",
                               "buffer1[7] = 40",
                               "file senddata size: 24",
                               "send file command success!!",
                               "written over!!!"};
    QTest::newRow("acknowledged") << "clip.mp4" << 10000 << QByteArray("\x01") << clipHead;
    // 0xFE is logged as -2 after the same header lines.
    QTest::newRow("refused") << "clip.mp4" << 10000 << bytes({0xFE})
                             << clipHead + QStringList{"after send file, receive response: -2"};
    // 16 + 5 + 200 = 221: the last length byte shows as a signed number.
    QTest::newRow("length byte above 127, .txt not awaited")
        << "a.txt" << 200 << QByteArray("\x01")
        << QStringList{"Tesk: SocketManager::connectToFilePort",
                       " totallen: 221",
                       "buffer1[0] = 0",
                       "buffer1[1] = 0",
                       "buffer1[2] = 0",
                       "buffer1[3] = 0",
                       "buffer1[4] = 0",
                       "buffer1[5] = 0",
                       "buffer1[6] = 0",
                       "buffer1[7] = -35",
                       "file senddata size: 21",
                       "send file command success!!",
                       "written over!!!",
                       "after send file receive timeout"};
}

// Captures every debug line written while capture lives and compares the whole list, so any extra,
// missing or reordered line fails.
void TestLinkTransfer::debugLines()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(QByteArray, ack);
    QFETCH(QStringList, lines);

    const std::unique_ptr<FakeDevice> device = answeringDevice(ack);
    QVERIFY(device);
    const QString path = makeFile(name, pattern(size));
    QVERIFY(!path.isEmpty());

    QStringList logged;
    {
        DebugLines capture;
        sendOne(path);
        logged = capture.taken();
    }
    QCOMPARE(logged, lines);
}

// 32 MiB at about 16 MB/s takes roughly two seconds, which leaves room for several reports. At
// most one report per 190 ms plus one is allowed: after 2000 ms that is 2000 / 190 + 1 = 11 in
// integer math. Values must never drop, must stay at 99 or below, and must all be Running.
void TestLinkTransfer::progressIsCappedAndPaced()
{
    const qint64 size = 32 * 1024 * 1024;
    const QString path = makeSparseFile("long.mp4", size);
    QVERIFY(!path.isEmpty());
    // 1 + 16 + the 8 name bytes of long.mp4 + the content: the byte count the sink waits for
    // before it acknowledges.
    SlowSink sink(QStringLiteral("192.168.2.1"), 8002, 1 + 16 + 8 + size);
    QVERIFY(sink.listening());
    QSignalSpy progress(mLink, &SocketManager::fileSendProgress);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(sendOne(path), int(TransferResult::Sent));
    const qint64 elapsed = clock.elapsed();

    QVERIFY2(progress.count() >= 2, qPrintable(QString::number(progress.count())));
    QVERIFY2(progress.count() <= elapsed / 190 + 1,
             qPrintable(QStringLiteral("%1 reports in %2 ms").arg(progress.count()).arg(elapsed)));
    int previous = 0;
    for (const auto &args : progress) {
        QCOMPARE(args.at(0).toString(), path);
        QCOMPARE(args.at(2).toInt(), int(TransferProgress::Running));
        const int value = args.at(1).toInt();
        QVERIFY2(value >= previous && value <= 99, qPrintable(QString::number(value)));
        previous = value;
    }
}

void TestLinkTransfer::connectionDown_data()
{
    QTest::addColumn<quint16>("port");

    // Nothing listens on 8003; the device on 8002 hangs up after the header.
    QTest::newRow("connection refused") << quint16(8003);
    // The device on 8002 listens in both rows; only this row reaches it.
    QTest::newRow("device drops the connection") << quint16(8002);
}

void TestLinkTransfer::connectionDown()
{
    // Nothing arrived, so it must not pass for a file the device has.
    QFETCH(quint16, port);
    FakeDevice device(QStringLiteral("192.168.2.1"), 8002);
    QVERIFY(device.listen());
    // Once the 17 fixed header bytes are in, it returns the chunk that ends the session, a single
    // time. pending is cleared on every call, so nothing is kept.
    device.setHandler([](FakeDevice::Session &s) {
        QList<Chunk> out;
        if (s.pending.size() >= 17 && !s.authed) {
            s.authed = true;
            out.append({0, QByteArray(), true});
        }
        s.pending.clear();
        return out;
    });
    const QString path = makeSparseFile("dropped.mp4", 8 * 1024 * 1024);
    QSignalSpy progress(mLink, &SocketManager::fileSendProgress);

    QCOMPARE(sendOne(path, port), int(TransferResult::NotDelivered));
    for (const auto &args : progress)
        QVERIFY(args.at(1).toInt() < 100 || args.at(2).toInt() == TransferProgress::Failed);
}

void TestLinkTransfer::interruptionStopsTransfer_data()
{
    QTest::addColumn<bool>("duringContent");
    QTest::newRow("while the content is sent") << true;
    QTest::newRow("while connecting") << false;
}

void TestLinkTransfer::interruptionStopsTransfer()
{
    // Quitting during an upload interrupts the worker thread; the transfer
    // must give up within moments, not after its 30 or 60 s waits.
    QFETCH(bool, duringContent);
    StuckListener stuck("192.168.0.1", 8002); // never takes the content
    StalledListener stalled;                  // never completes a connection
    QVERIFY(stuck.ok());
    QVERIFY(stalled.port() != 0);
    const QString address =
        duringContent ? QStringLiteral("192.168.0.1") : QStringLiteral("127.0.0.1");
    const quint16 port = duringContent ? 8002 : stalled.port();
    const QString path = makeSparseFile("stuck.mp4", 64 * 1024 * 1024);
    QList<QVariantList> reports;
    connect(mLink, &SocketManager::fileSendProgress, this,
            [&reports](const QString &f, int p, int r) {
                reports.append({f, p, r});
            });

    // done is written on the worker and polled here, and result is read only after done is seen.
    QAtomicInt done = 0;
    int result = -1;
    // Not blocking: the main thread must stay free to watch the socket table and request the
    // interruption.
    QMetaObject::invokeMethod(mWorkerContext, [&] {
        mLink->connectToFilePort(address, port);
        QFile file(path);
        result = mLink->sendFileToHost(file);
        done = 1;
    });
    // The interruption must find the transfer in its blocking wait: the
    // attempt unanswered, or content piling up in front of the stuck device.
    if (duringContent)
        QTRY_VERIFY(TcpTable::bytesQueued(address, port, 4096));
    else
        QTRY_VERIFY(TcpTable::attemptPending(address, port));
    // The transfer must still be running when the interruption is requested, or the check would
    // prove nothing.
    QVERIFY(!done.loadAcquire());
    mWorker.requestInterruption();

    // Ten seconds is far below the 30 or 60 s waits, so finishing in time means the interruption
    // ended the wait.
    QTRY_VERIFY_WITH_TIMEOUT(done.loadAcquire(), 10000);
    QCOMPARE(result, int(TransferResult::NotDelivered));
    // Reports come from the worker through queued calls to this object, so pending ones are
    // delivered before the handler is disconnected.
    QCoreApplication::processEvents();
    disconnect(mLink, &SocketManager::fileSendProgress, this, nullptr);
    if (duringContent) {
        QVERIFY(!reports.isEmpty());
        // Cut during content: the last report is 100 with Failed.
        QCOMPARE(reports.last(), (QVariantList{path, 100, int(TransferProgress::Failed)}));
    } else {
        // Cut while connecting: no report at all.
        QCOMPARE(reports, QList<QVariantList>());
    }

    // A new run of the thread starts without the request.
    mWorker.quit();
    QVERIFY(mWorker.wait(5000));
    // The worker context stays with mWorker, so later tests run on the restarted thread.
    mWorker.start();
}

void TestLinkTransfer::cutFileEndsItsConnection_data()
{
    QTest::addColumn<QString>("cutName");
    QTest::addColumn<bool>("grows");
    QTest::newRow("awaited file") << "cut.mp4" << false;
    QTest::newRow("playlist file") << "cut.txt" << false;
    // Regression: a file that grew while it was sent went out past the
    // length its header announced, and the device parsed the surplus as new
    // commands.
    QTest::newRow("awaited file that grows") << "grown.mp4" << true;
    QTest::newRow("playlist file that grows") << "grown.txt" << true;
}

// A file whose content stops short (here it shrinks on disk while it is
// sent) leaves the device waiting for the rest on that connection: the next
// file must not go out behind it, and no answer may make the cut one sent.
// One that grows sends exactly the announced length and fails the same way.
void TestLinkTransfer::cutFileEndsItsConnection()
{
    QFETCH(QString, cutName);
    QFETCH(bool, grows);
    // The device resizes this 64 MiB file once more than 64 KiB of it has arrived, far before all
    // of it has been read.
    const qint64 size = 64 * 1024 * 1024;
    const QString cutPath = makeSparseFile(cutName, size);
    const QByteArray next = pattern(3000);
    const QString nextPath = makeFile("next.mp4", next);
    QVERIFY(!cutPath.isEmpty() && !nextPath.isEmpty());

    FakeDevice device(QStringLiteral("192.168.2.1"), 8002);
    QVERIFY(device.listen());
    const FakeDevice::Handler acker = TransferPeer::answeringAll("\x01");
    // newSize is 0 (shrink) or 128 MiB (grow). s.index == 0 limits the change to the first
    // connection and s.authed limits it to once; answers then come from the ordinary acknowledger.
    device.setHandler([acker, cutPath, newSize = grows ? 2 * size : 0](FakeDevice::Session &s) {
        if (s.index == 0 && !s.authed && s.pending.size() > 64 * 1024) {
            s.authed = true;
            QFile::resize(cutPath, newSize);
        }
        return acker(s);
    });
    QSignalSpy progress(mLink, &SocketManager::fileSendProgress);

    const QPair<int, int> results = sendTwo(cutPath, nextPath);

    // The cut file fails, and the next file still succeeds.
    QCOMPARE(results.first, int(TransferResult::NotDelivered));
    QCOMPARE(results.second, int(TransferResult::Sent));
    QVERIFY(!progress.isEmpty());
    QVERIFY(progress.contains(QList<QVariant>{cutPath, 100, int(TransferProgress::Failed)}));
    // Two connections: the cut one is given up and the next file opens a new one.
    QCOMPARE(device.connectionCount(), 2);
    // The device sees the cut connection close only once it has read all
    // 64 MiB sent on it: under the sanitizers, beside a full suite, that
    // has taken more than 5 s.
    QVERIFY(device.waitForClosed(1, 30000));
    // Nothing of the next file, not even its name, went out behind the cut content.
    QVERIFY(!device.received(0).contains("next.mp4"));
    QCOMPARE(device.received(1), stream("next.mp4", next));
    if (grows) {
        // The sparse file reads as zeros, before and after it grew.
        const QByteArray announced = stream(cutName.toUtf8(), QByteArray(int(size), '\0'));
        // A grown file sends exactly the announced 64 MiB: the sizes match, so no surplus follows.
        QCOMPARE(device.received(0).size(), announced.size());
        QVERIFY(device.received(0) == announced);
    }
}

// The device hangs up after the header: the rest of a large file must not
// be read (and reported as frozen progress) before the failure is known.
void TestLinkTransfer::droppedConnectionStopsReading()
{
    // A 512 MiB sparse file; the device hangs up once the 17 fixed header bytes arrive and drops
    // the rest.
    const qint64 size = 512LL * 1024 * 1024;
    const QString path = makeSparseFile("dropped.mp4", size);
    QVERIFY(!path.isEmpty());
    FakeDevice device(QStringLiteral("192.168.2.1"), 8002);
    QVERIFY(device.listen());
    device.setHandler([](FakeDevice::Session &s) {
        QList<Chunk> out;
        if (!s.authed && s.pending.size() >= 17) {
            s.authed = true;
            out.append({0, QByteArray(), true});
        }
        s.pending.clear();
        return out;
    });
    QSignalSpy progress(mLink, &SocketManager::fileSendProgress);

    // Bytes the process has read from storage, taken before and after so that only this transfer's
    // reading counts.
    const qint64 readBefore = ProcessStats::bytesRead();
    QVERIFY(readBefore >= 0);
    QCOMPARE(sendOne(path), int(TransferResult::NotDelivered));
    const qint64 read = ProcessStats::bytesRead() - readBefore;

    // Less than 64 MiB of 512 MiB read: the failure stopped the reading early.
    QVERIFY2(read < size / 8, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    QVERIFY(!progress.isEmpty());
    // The last report is the single 100 with Failed; every earlier one is Running.
    QCOMPARE(progress.last(), (QList<QVariant>{path, 100, int(TransferProgress::Failed)}));
    for (int i = 0; i + 1 < progress.size(); ++i)
        QCOMPARE(progress.at(i).at(2).toInt(), int(TransferProgress::Running));
}

// The device answers a playlist file although no answer is awaited, then
// refuses the next file: the playlist's answer must not pass for the next
// file's.
void TestLinkTransfer::answeredPlaylistDoesNotCountForNextFile()
{
    const QString firstPath = makeFile("list.txt", pattern(400));
    const QString secondPath = makeFile("refused.mp4", pattern(5000));

    FakeDevice device(QStringLiteral("192.168.2.1"), 8002);
    QVERIFY(device.listen());
    QAtomicInt files = 0;
    // Splits the wire into files. It reads the 8-byte big-endian total at bytes 1 to 8, waits
    // until 1 + total bytes are present, removes that file, and answers 0x01 to the first file and
    // 0x00 to any later one. list.txt has total 16 + 8 + 400 = 424, so it takes 425 bytes.
    device.setHandler([&files](FakeDevice::Session &s) {
        QList<Chunk> out;
        while (s.pending.size() >= 17) {
            quint64 total = 0;
            for (int i = 1; i <= 8; ++i)
                total = (total << 8) | quint8(s.pending.at(i));
            if (quint64(s.pending.size()) < 1 + total)
                break;
            s.pending.remove(0, int(1 + total));
            out.append(
                {0, files.fetchAndAddOrdered(1) == 0 ? bytes({0x01}) : bytes({0x00}), false});
        }
        return out;
    });

    const QPair<int, int> results = sendTwo(firstPath, secondPath);
    // The playlist is Sent without waiting. refused.mp4 must then be refused by its own 0x00, not
    // accepted by the playlist's earlier 0x01.
    QCOMPARE(results.first, int(TransferResult::Sent));
    QCOMPARE(results.second, int(TransferResult::DeviceRefused));
    QCOMPARE(files.loadAcquire(), 2);
    // Consecutive files share the one connection, the playlist's included.
    QCOMPARE(device.connectionCount(), 1);
}

// The playlist's answer comes only once the next file is on its way, on the
// same connection; it came before that file's last byte went out, so it is
// not that file's answer.
void TestLinkTransfer::latePlaylistAnswerDoesNotCountForNextFile()
{
    const QString firstPath = makeFile("list.txt", pattern(400));
    // Larger than what the sockets buffer, so that the device sees the
    // header long before the last byte is written.
    const qint64 size = 24LL * 1024 * 1024;
    // 24 MiB, so most of it is still unsent when the header reaches the device.
    const QString secondPath = makeSparseFile("refused.mp4", size);
    QVERIFY(!secondPath.isEmpty());

    FakeDevice device(QStringLiteral("192.168.2.1"), 8002);
    QVERIFY(device.listen());
    qint64 consumed = 0;
    bool lateAnswerSent = false;
    // list.txt on the wire: 1 + 16 + 8 name bytes + 400 = 425.
    const qint64 playlistBytes = 1 + 16 + 8 + 400;
    device.setHandler([&](FakeDevice::Session &s) {
        consumed += s.pending.size();
        s.pending.clear();
        QList<Chunk> out;
        // Past 425 + 17 = 442 bytes, the next file's fixed header is in, so the late playlist
        // answer 0x01 goes out while most of the 24 MiB is still to come.
        if (!lateAnswerSent && consumed > playlistBytes + 17) {
            lateAnswerSent = true;
            out.append({0, bytes({0x01}), false});
        }
        // Refuses only when every byte is in: 425 + 1 + 16 + the 11 name bytes of refused.mp4 + 24
        // MiB. Exact equality works because each call drains all pending bytes into consumed.
        if (consumed == playlistBytes + 1 + 16 + 11 + size)
            out.append({0, bytes({0x00}), false});
        return out;
    });

    const QPair<int, int> results = sendTwo(firstPath, secondPath);
    QCOMPARE(results.first, int(TransferResult::Sent));
    // Refused: the early 0x01 did not count as this file's answer.
    QCOMPARE(results.second, int(TransferResult::DeviceRefused));
    QVERIFY(lateAnswerSent);
    QCOMPARE(device.connectionCount(), 1);
}

ORVANE_NETWORK_TEST_MAIN(TestLinkTransfer)
#include "tst_linktransfer.moc"
