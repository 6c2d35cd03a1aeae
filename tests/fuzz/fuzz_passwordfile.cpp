// "password.txt" as the reader finds it, whatever is in it.
#include "fuzzcheck.h"
#include "passwordfile.h"

namespace {

// No text read from one line can hold what ends a line.
bool isWithinLine(const QString &text)
{
    return !text.contains(QChar(0)) && !text.contains(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content = FuzzCheck::bytes(data, size);
    const PasswordFile::Entries loaded = PasswordFile::parse(content);

    FUZZ_CHECK(loaded.size() <= content.count('\n') + 1);
    for (auto it = loaded.constBegin(); it != loaded.constEnd(); ++it) {
        FUZZ_CHECK(isWithinLine(it.key()) && !it.key().contains(QLatin1Char(',')));
        FUZZ_CHECK(isWithinLine(it.value().password));
        for (const QString &address : it.value().addresses)
            FUZZ_CHECK(PasswordFile::isStorableField(address));
    }

    // Rewriting what was loaded and loading it again gives back every entry
    // that was written, unchanged, and none that was left out.
    QStringList skipped;
    const PasswordFile::Entries again =
        PasswordFile::parse(PasswordFile::serialize(loaded, &skipped));
    for (const QString &name : qAsConst(skipped))
        FUZZ_CHECK(!again.contains(name));
    FUZZ_CHECK(again.size() + skipped.size() == loaded.size());
    for (auto it = again.constBegin(); it != again.constEnd(); ++it)
        FUZZ_CHECK(loaded.value(it.key()) == it.value());
    return 0;
}
