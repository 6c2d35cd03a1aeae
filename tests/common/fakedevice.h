#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <functional>

class QThread;
class QTcpServer;
class QTcpSocket;

// One piece of an answer: sent delayMs after the previous piece (or after the
// request that caused it).
struct Chunk
{
    int delayMs = 0;
    QByteArray bytes;
    bool closeAfter = false; // drop the connection once this piece is out
};

// A scripted device peer. It runs on a thread of its own, so that it can
// answer while the code under test blocks the main thread in a socket wait.
// Every byte it receives is recorded, per connection, for the test to check.
class FakeDevice
{
public:
    // Per connection: bytes not yet consumed by the handler, and free state.
    struct Session
    {
        int index = 0;      // 0 for the first accepted connection
        QByteArray pending; // received, not yet consumed
        bool authed = false;
        QByteArray password; // what was taken as the password, if any
    };
    // Called on the device thread whenever data arrived; consumes what it
    // understands from session.pending and returns the answer pieces.
    using Handler = std::function<QList<Chunk>(Session &session)>;
    // Called for each complete control frame (length byte included).
    using FrameResponder = std::function<QList<Chunk>(const QByteArray &frame)>;
    // Answer to the password of a connection; empty means: stay silent.
    using PasswordAnswer = std::function<QByteArray(const Session &session)>;

    FakeDevice(const QString &address, quint16 port);
    ~FakeDevice();
    FakeDevice(const FakeDevice &) = delete;
    FakeDevice &operator=(const FakeDevice &) = delete;

    void setHandler(Handler handler);
    // Control port behaviour: when passwordAnswer is set, the first 8 bytes of
    // every connection are the password and are answered with it (an empty
    // answer means: stay silent); then frames go to the responder.
    void setControlResponder(FrameResponder responder);
    void setControlResponder(FrameResponder responder, const QByteArray &passwordAnswer);
    // The same behaviour as a handler, with the password answer chosen per
    // connection (null passwordAnswer: no password is expected).
    Handler controlHandler(FrameResponder responder, PasswordAnswer passwordAnswer);
    // Answers every frame with the answer head 35 A4 <code> and the given tail.
    static FrameResponder echoHead(const QByteArray &tail = QByteArray());

    bool listen();        // starts the device thread; false when the port is taken
    void stopListening(); // refuses new connections; open ones stay

    // Thread-safe observations.
    QByteArray received(int connection = -1) const; // -1: all, in arrival order
    QList<QByteArray> frames() const;               // complete control frames
    QList<QByteArray> passwords() const;            // per authenticated connection
    // When each frame was complete, in ms of clockMs(); same order as frames().
    QList<qint64> frameTimes() const;
    // Now, on the monotonic clock of frameTimes().
    static qint64 clockMs();
    int connectionCount() const;
    int closedCount() const; // connections that ended (either side closed)
    // Processes the caller's events while waiting.
    bool waitForFrames(int count, int timeoutMs) const;
    bool waitForBytes(int count, int timeoutMs) const;
    bool waitForConnections(int count, int timeoutMs) const;
    bool waitForClosed(int count, int timeoutMs) const;

    // Sends bytes to the newest connection now (e.g. stale data); returns once
    // the peer has acknowledged them.
    void push(const QByteArray &bytes);
    void closeConnections();

    // Used by the device thread.
    void recordFrame(const QByteArray &frame);
    void recordPassword(const QByteArray &password);

private:
    friend class FakeDeviceServer;
    QHostAddress mAddress;
    quint16 mPort;
    QThread *mThread = nullptr;
    class FakeDeviceServer *mServer = nullptr;
    mutable QMutex mMutex;
    Handler mHandler;
    QList<QByteArray> mReceived;
    QList<QByteArray> mFrames;
    QList<qint64> mFrameTimes;
    QList<QByteArray> mPasswords;
    QByteArray mAllReceived;
    int mClosed = 0;
};
