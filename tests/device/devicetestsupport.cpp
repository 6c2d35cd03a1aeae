#include "devicetestsupport.h"

#include <QFile>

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

} // namespace DeviceTestSupport
