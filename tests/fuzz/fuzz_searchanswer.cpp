// An answer to the device search, as bytes.
#include "fuzzcheck.h"
#include "passwordfile.h"
#include "searchanswer.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzCheck::silenceQtMessages();
    return 0;
}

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
    FUZZ_CHECK(answer.contains("SERVER:" + item.name.toUtf8()));
    FUZZ_CHECK(answer.contains("LOCATION:" + item.address.toUtf8()));
    return 0;
}
