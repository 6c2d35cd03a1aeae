// Helper process for the exit test: uses the link like the program does and
// then ends, so that the link is destroyed after the application object,
// with its transfer socket left behind by a finished upload thread.
//
//   linkexitprobe idle
//   linkexitprobe uploaded  <file>   (control connected, file sent, thread ended)
//   linkexitprobe uploading <file>   (quit requested while the upload blocks)
#include "netnsguard.h"
#include "socketmanager.h"
#include "tcptable.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

bool waitForControlConnection(SocketManager *link)
{
    QEventLoop loop;
    bool up = false;
    QObject::connect(link, &SocketManager::connectHostEnd, &loop, [&] {
        up = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (link->connectToHost(QStringLiteral("192.168.2.1"), 8000) != 0)
        return false;
    loop.exec();
    return up;
}

bool waitForBlockedUpload(const QString &address)
{
    return QTest::qWaitFor([&] { return TcpTable::bytesQueued(address, 8002, 4096); }, 5000);
}

} // namespace

int main(int argc, char *argv[])
{
    QString why;
    if (!NetNsGuard::isIsolated(&why)) {
        std::fprintf(stderr, "probe outside its namespace: %s\n", qPrintable(why));
        return 2;
    }
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    {
        QCoreApplication app(argc, argv);
        SocketManager *link = SocketManager::getInstance();
        if (mode != "idle") {
            if (!waitForControlConnection(link))
                return 3;
            QThread worker;
            QObject context;
            context.moveToThread(&worker);
            worker.start();
            const QString address =
                mode == "uploaded" ? QStringLiteral("192.168.2.1") : QStringLiteral("192.168.0.1");
            auto upload = [link, address, path] {
                link->connectToFilePort(address, 8002);
                QFile file(path);
                link->sendFileToHost(file);
            };
            if (mode == "uploaded") {
                QMetaObject::invokeMethod(&context, upload, Qt::BlockingQueuedConnection);
            } else {
                QMetaObject::invokeMethod(&context, upload, Qt::QueuedConnection);
                // Quit while the upload blocks on a device that takes nothing.
                if (!waitForBlockedUpload(address))
                    return 5;
                worker.requestInterruption();
            }
            worker.quit();
            if (!worker.wait(5000))
                return 4;
        }
        std::puts("probe: done");
        std::fflush(stdout);
    }
    return 0;
}
