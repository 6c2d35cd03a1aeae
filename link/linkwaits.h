#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

#include <functional>

class QTcpSocket;

// Waits shared by the control exchange, the search and the file transfer.
// Waits on the upload thread are cut into short slices so that an
// interruption request (program exit) is seen promptly.
namespace LinkWaits {

// Keeps the calling thread's events flowing, user input included, for ms
// milliseconds. False when the application is quitting: the wait then ends
// at once, and so does every later one, and nothing more is written on the
// control connection.
bool runEventsFor(int ms);

// Keeps the events flowing the same way until done() holds (checked again
// whenever the socket reports data or a change of state) or the deadline
// passes. False on time-out or when the application is quitting.
bool runEventsUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline,
                    QTcpSocket *socket);

int remainingMs(const QDeadlineTimer &deadline);

// True once a wait has seen the application quit.
bool quitting();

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
// caller's deadline and keeps the events flowing. False when it never came
// up.
bool writeWhenConnected(QTcpSocket *socket, const QByteArray &bytes,
                        const QDeadlineTimer &deadline);

// Waits, with the events flowing, until the connection has data to read.
// False when none came before the deadline or the connection is down.
bool waitAnswer(QTcpSocket *socket, const QDeadlineTimer &deadline);

} // namespace LinkWaits
