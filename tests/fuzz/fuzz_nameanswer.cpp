// The answer that names the playlist in use.
#include "fuzzcheck.h"
#include "playlistmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = FuzzCheck::bytes(data, size);
    PlayListManager manager;

    // The name starts as a marker: an answer of four bytes or fewer must leave it untouched, and a
    // longer one must replace it.
    const QString before = QStringLiteral("before.txt");
    QString name = before;
    manager.parsePlayListName(answer, name);
    if (answer.size() <= 4) {
        FUZZ_CHECK(name == before);
        return 0;
    }
    FUZZ_CHECK(!name.contains(QChar(0)));
    // The name is the text from byte 5 up to the first zero byte, as UTF-8, so it never has more
    // units than those bytes. For example, a 12-byte answer gives at most 7.
    FUZZ_CHECK(name.size() <= answer.size() - 5);
    FUZZ_CHECK(name == QString::fromUtf8(FuzzCheck::textBytes(answer, 5)));

    return 0;
}
