// An answer to the device search, as bytes.
#include "fuzzcheck.h"
#include "passwordfile.h"
#include "searchanswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = FuzzCheck::bytes(data, size);
    DeviceItem item;
    if (!SearchAnswer::parse(answer, item))
        return 0;

    FUZZ_CHECK(item.password.isEmpty());
    // A listed device can always be remembered without breaking the file.
    FUZZ_CHECK(PasswordFile::isStorableField(item.name));
    FUZZ_CHECK(PasswordFile::isStorableField(item.address));
    // Both come whole from lines of the answer (bytes that are not UTF-8
    // read as replacement characters).
    const QString text = QString::fromUtf8(answer);
    FUZZ_CHECK(text.contains(QStringLiteral("SERVER:") + item.name + QStringLiteral("\r\n")) ||
               text.endsWith(QStringLiteral("SERVER:") + item.name));
    FUZZ_CHECK(text.contains(QStringLiteral("LOCATION:") + item.address));
    return 0;
}
