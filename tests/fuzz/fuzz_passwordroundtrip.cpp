// Remembered passwords written to "password.txt" and read back: every entry
// comes back unchanged or, when it cannot be written as one line, not at
// all, and never as an entry for some other device.
#include "fuzzcheck.h"
#include "passwordfile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>

namespace {

QString text(FuzzedDataProvider &input)
{
    const std::string raw = input.ConsumeRandomLengthString(64);
    // Half the texts are raw UTF-16, so that unpaired surrogates occur too.
    if (input.ConsumeBool())
        return QString::fromUtf8(raw.data(), int(raw.size()));
    QString units(int(raw.size() / 2), Qt::Uninitialized);
    std::memcpy(units.data(), raw.data(), size_t(units.size()) * sizeof(QChar));
    return units;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    PasswordFile::Entries remembered;
    while (input.remaining_bytes() > 0 && remembered.size() < 32) {
        const QString name = text(input);
        RememberedPassword entry;
        // Mostly passwords of the accepted length, so that addresses follow.
        entry.password = input.ConsumeBool() ? text(input).leftJustified(8, QLatin1Char('p'), true)
                                             : text(input);
        const int addresses = input.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < addresses; ++i)
            entry.addresses << text(input);
        remembered.insert(name, entry);
    }

    QStringList skipped;
    const QByteArray content = PasswordFile::serialize(remembered, &skipped);
    const PasswordFile::Entries loaded = PasswordFile::parse(content);

    for (auto it = remembered.constBegin(); it != remembered.constEnd(); ++it) {
        const bool written = !PasswordFile::line(it.key(), it.value()).isEmpty();
        FUZZ_CHECK(written != skipped.contains(it.key()));
        if (written)
            FUZZ_CHECK(loaded.value(it.key()) == it.value());
    }
    FUZZ_CHECK(loaded.size() == remembered.size() - skipped.size());
    FUZZ_CHECK(content.count('\n') == loaded.size());
    return 0;
}
