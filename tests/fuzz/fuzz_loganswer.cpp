// The log answer, as it is copied into "log.txt".
#include "deviceconnection.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = FuzzCheck::bytes(data, size);
    const QByteArray log = DeviceConnection::logFileContent(answer);
    const QByteArray text = FuzzCheck::textBytes(answer, 0);

    FUZZ_CHECK(!log.contains('\0'));
    // Always valid UTF-8: decoding and encoding again changes nothing.
    FUZZ_CHECK(QString::fromUtf8(log).toUtf8() == log);
    // Text that was valid already is copied byte for byte.
    if (QString::fromUtf8(text).toUtf8() == text)
        FUZZ_CHECK(log == text);
    // Each replaced byte or sequence becomes one three-byte replacement mark.
    FUZZ_CHECK(log.size() <= 3 * text.size());
    return 0;
}
