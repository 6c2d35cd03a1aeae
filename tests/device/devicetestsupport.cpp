#include "devicetestsupport.h"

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

} // namespace DeviceTestSupport
