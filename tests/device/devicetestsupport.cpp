#include "devicetestsupport.h"

namespace DeviceTestSupport {

FakeDevice::Handler passwordGate(const QByteArray &accepted, FakeDevice *device, int silentFrom,
                                 FakeDevice::FrameResponder responder)
{
    return device->controlHandler(std::move(responder),
                                  [accepted, silentFrom](const FakeDevice::Session &s) {
                                      // An empty reply leaves that connection without any password
                                      // answer; with silentFrom at -1 this never happens.
                                      if (silentFrom >= 0 && s.index >= silentFrom)
                                          return QByteArray();
                                      return QByteArray(s.password == accepted ? "1" : "0");
                                  });
}

QList<int> results(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).toInt());
    return out;
}

std::unique_ptr<FakeDevice> gatedDevice(const QByteArray &accepted, int silentFrom)
{
    auto device = std::make_unique<FakeDevice>(QStringLiteral("192.168.0.1"), 8000);
    device->setHandler(passwordGate(accepted, device.get(), silentFrom));
    // The caller must check for null when the port is already taken.
    if (!device->listen())
        return nullptr;
    return device;
}

} // namespace DeviceTestSupport
