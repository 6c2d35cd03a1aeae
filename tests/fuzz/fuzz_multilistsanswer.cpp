// The answer that names the device's playlists, one per line.
#include "fuzzcheck.h"
#include "playlistmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = FuzzCheck::bytes(data, size);
    PlayListManager manager;

    const QStringList names = manager.parseMultiListsData(answer);
    if (answer.size() <= 7) {
        FUZZ_CHECK(names.isEmpty());
        return 0;
    }
    const QString text = QString::fromUtf8(FuzzCheck::textBytes(answer, 7));
    for (const QString &name : names) {
        FUZZ_CHECK(!name.isEmpty());
        FUZZ_CHECK(!name.contains(QLatin1Char('\n')));
        FUZZ_CHECK(!name.contains(QChar(0)));
    }
    // Nothing is lost or invented: the names are the text without its line
    // ends (LF, or CR LF).
    QString expected = text;
    if (expected.endsWith(QLatin1Char('\r')))
        expected.chop(1);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).remove(QLatin1Char('\n'));
    FUZZ_CHECK(names.join(QString()) == expected);
    return 0;
}
