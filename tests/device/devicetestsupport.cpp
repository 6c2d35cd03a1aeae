#include "devicetestsupport.h"

#include <QFile>
#include <QMutex>

#include <sys/stat.h>

namespace DeviceTestSupport {

FakeDevice::Handler passwordGate(const QByteArray &accepted, FakeDevice *device, int silentFrom,
                                 FakeDevice::FrameResponder responder)
{
    return device->controlHandler(std::move(responder),
                                  [accepted, silentFrom](const FakeDevice::Session &s) {
                                      if (silentFrom >= 0 && s.index >= silentFrom)
                                          return QByteArray();
                                      return QByteArray(s.password == accepted ? "1" : "0");
                                  });
}

QString ssdpAnswer(const QString &name, const QString &address)
{
    return QStringLiteral("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nSERVER:%1\r\n"
                          "ST: ssdp:orvane_client\r\nLOCATION:%2\r\n\r\n")
        .arg(name, address);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

int fileMode(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

namespace {
QMutex gMutex;
QStringList gLines;
QtMessageHandler gPrevious = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    {
        QMutexLocker lock(&gMutex);
        gLines.append(msg);
    }
    // Failures of the test framework itself still need to be seen.
    if (type != QtDebugMsg && type != QtInfoMsg && gPrevious)
        gPrevious(type, context, msg);
}
} // namespace

DebugCapture::DebugCapture()
{
    QMutexLocker lock(&gMutex);
    gLines.clear();
    gPrevious = qInstallMessageHandler(capture);
}

DebugCapture::~DebugCapture()
{
    qInstallMessageHandler(gPrevious);
}

QStringList DebugCapture::lines() const
{
    QMutexLocker lock(&gMutex);
    return gLines;
}

} // namespace DeviceTestSupport
