// "password.txt" as the reader finds it, whatever is in it.
#include "deviceconnection.h"
#include "fuzzcheck.h"

#include <QBuffer>

namespace {

QMap<QString, QString> read(QByteArray content)
{
    QBuffer file(&content);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QMap<QString, QString> passwords;
    DeviceConnection::readPasswordLines(file, passwords);
    return passwords;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzCheck::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content = FuzzCheck::bytes(data, size);
    const QMap<QString, QString> loaded = read(content);

    FUZZ_CHECK(loaded.size() <= content.count('\n') + 1);
    for (auto it = loaded.constBegin(); it != loaded.constEnd(); ++it) {
        FUZZ_CHECK(!it.key().contains(QChar(0)) && !it.key().contains(QLatin1Char('\r')));
        FUZZ_CHECK(!it.value().contains(QChar(0)) && !it.value().contains(QLatin1Char('\r')));
        FUZZ_CHECK(!it.value().contains(QLatin1Char('\n')));
        // Only a line without a comma gives a name with its line end.
        FUZZ_CHECK(!it.key().contains(QLatin1Char('\n')) || it.value().isEmpty());
    }

    // Rewriting what was loaded and loading it again changes no entry that
    // was written and brings back none that was not.
    const QMap<QString, QString> again = read(DeviceConnection::passwordFileContent(loaded));
    for (auto it = again.constBegin(); it != again.constEnd(); ++it)
        FUZZ_CHECK(loaded.value(it.key(), QStringLiteral("\n<absent>")) == it.value());
    for (auto it = loaded.constBegin(); it != loaded.constEnd(); ++it) {
        if (!it.key().contains(QLatin1Char('\n')))
            FUZZ_CHECK(again.contains(it.key()));
    }
    return 0;
}
