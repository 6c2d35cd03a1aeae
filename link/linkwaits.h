#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>

class QTcpSocket;

// Waits shared by the control exchange, the search and the file transfer.
// Waits on the upload thread are cut into short slices so that an
// interruption request (program exit) is seen promptly.
namespace LinkWaits {

// Keeps the calling thread's events flowing for ms milliseconds without
// spinning: each pass blocks until an event arrives or the pass ends.
void runEventsFor(int ms, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

int remainingMs(const QDeadlineTimer &deadline);

bool interruptionRequested();

// Waits until everything written has left the socket's buffer.
bool waitAllWritten(QTcpSocket *socket, int ms);

// Waits for a connection attempt to come up, in slices.
bool waitConnected(QTcpSocket *socket, int ms);

bool waitReadable(QTcpSocket *socket, int ms);

// Drops what the socket holds, in its buffer and in the kernel, up to a
// byte bound.
void discardPending(QTcpSocket *socket);

// Writes once the connection is up; the wait for it counts against the
// caller's deadline. False when it never came up.
bool writeWhenConnected(QTcpSocket *socket, const QByteArray &bytes,
                        const QDeadlineTimer &deadline);

} // namespace LinkWaits
