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
    FUZZ_CHECK(!item.name.isEmpty() && !item.address.isEmpty());
    // A device whose password may be remembered gets a line of the file that
    // reads back as exactly its entry; any other is never written.
    const RememberedPassword entry{QStringLiteral("12345678"), {item.address}};
    FUZZ_CHECK(SearchAnswer::isRememberable(item) ==
               !PasswordFile::line(item.name, entry).isEmpty());
    // Both come whole from lines of the answer (bytes that are not UTF-8
    // read as replacement characters).
    const QString text = QString::fromUtf8(answer);
    FUZZ_CHECK(text.contains(QStringLiteral("SERVER:") + item.name + QStringLiteral("\r\n")) ||
               text.endsWith(QStringLiteral("SERVER:") + item.name));
    FUZZ_CHECK(text.contains(QStringLiteral("LOCATION:") + item.address));
    return 0;
}
