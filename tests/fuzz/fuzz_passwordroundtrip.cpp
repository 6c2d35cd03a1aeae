// Remembered passwords written to "password.txt" and read back: every entry
// comes back unchanged or, when it cannot be written as one line, not at
// all, and never as an entry for some other device.
#include "deviceconnection.h"
#include "fuzzcheck.h"

#include <QBuffer>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>

namespace {

bool storable(const QString &text, bool isName)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
        text.contains(QChar(0)) || (isName && text.contains(QLatin1Char(','))))
        return false;
    return QString::fromUtf8(text.toUtf8()) == text;
}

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

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzCheck::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    QMap<QString, QString> remembered;
    while (input.remaining_bytes() > 0 && remembered.size() < 32) {
        const QString name = text(input);
        remembered.insert(name, text(input));
    }

    QByteArray content = DeviceConnection::passwordFileContent(remembered);
    QBuffer file(&content);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> loaded;
    DeviceConnection::readPasswordLines(file, loaded);

    QMap<QString, QString> expected;
    for (auto it = remembered.constBegin(); it != remembered.constEnd(); ++it) {
        if (storable(it.key(), true) && storable(it.value(), false))
            expected.insert(it.key(), it.value());
    }
    FUZZ_CHECK(loaded == expected);
    FUZZ_CHECK(content.count('\n') == expected.size());
    return 0;
}
