// An answer to the device search, as text.
#include "deviceconnection.h"
#include "fuzzcheck.h"

namespace {

// The value of the last line that starts with `key`, or a null text.
QString lastValue(const QString &answer, const QString &key)
{
    QString value;
    const QStringList lines = answer.split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        if (line.startsWith(key))
            value = line.mid(key.size());
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzCheck::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString answer = QString::fromUtf8(FuzzCheck::bytes(data, size));
    const DeviceItem item = DeviceConnection::parseSearchAnswer(answer);

    FUZZ_CHECK(item.password.isEmpty());
    FUZZ_CHECK(!item.name.contains(QStringLiteral("\r\n")));
    FUZZ_CHECK(!item.address.contains(QStringLiteral("\r\n")));
    // "SERVER:" and "LOCATION:" cannot both start one line, so each value
    // comes from its own line: the last of its kind, taken whole.
    FUZZ_CHECK(item.name == lastValue(answer, QStringLiteral("SERVER:")));
    FUZZ_CHECK(item.address == lastValue(answer, QStringLiteral("LOCATION:")));
    return 0;
}
