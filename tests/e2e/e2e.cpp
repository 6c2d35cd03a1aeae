#include "e2e.h"

#include "maincontroller.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

namespace E2e {

int waitForConnectEnd(MainController *controller, int timeoutMs)
{
    QSignalSpy end(controller, &MainController::connectToDeviceEnd);
    if (!end.wait(timeoutMs))
        return -1;
    return end.first().first().toInt();
}

int connectInNormalMode(MainController *controller, const QString &model)
{
    QSignalSpy end(controller, &MainController::connectToDeviceEnd);
    controller->connectToDeviceInNormalMode(model);
    if (!end.wait(20000))
        return -1;
    return end.first().first().toInt();
}

QString writeFile(const QString &name, const QByteArray &content)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return QFileInfo(file).absoluteFilePath();
}

QList<QList<QVariant>> upload(MainController *controller, const QStringList &files, int timeoutMs)
{
    QList<QList<QVariant>> reports;
    QStringList pending = files;
    auto c = QObject::connect(controller, &MainController::fileSendProgress, controller,
                              [&](QString fileName, int progress, int ret) {
                                  reports << QList<QVariant>{fileName, progress, ret};
                                  if (progress == 100 && (ret == 0 || ret == 8))
                                      pending.removeOne(fileName);
                              });
    QStringList list = files;
    controller->addPlayFile(list);
    QDeadlineTimer deadline(timeoutMs);
    while (!pending.isEmpty() && !deadline.hasExpired())
        QTest::qWait(50);
    QObject::disconnect(c);
    return reports;
}

} // namespace E2e
