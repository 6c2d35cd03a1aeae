// The answer that carries a playlist: one item per line, "name,size,cycles".
#include "fuzzcheck.h"
#include "playlistmanager.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzCheck::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = FuzzCheck::bytes(data, size);
    PlayListManager manager;

    // Items are appended; what the caller already holds stays first.
    PlayListItem held;
    held.name = QStringLiteral("held.mp4");
    held.size = QStringLiteral("1M");
    held.cycles = 7;
    QList<PlayListItem> items{held};

    const int ret = manager.parsePlayListData(answer, items);
    if (answer.size() <= 6) {
        FUZZ_CHECK(ret == 2);
        FUZZ_CHECK(items.size() == 1 && items.first() == held);
        return 0;
    }
    FUZZ_CHECK(ret == 0);
    FUZZ_CHECK(!items.isEmpty() && items.first() == held);

    const QByteArray text = FuzzCheck::textBytes(answer, 7);
    FUZZ_CHECK(items.size() - 1 <= text.count('\n') + 1);
    for (int i = 1; i < items.size(); ++i) {
        const PlayListItem &item = items.at(i);
        for (const QString &field : {item.name, item.size}) {
            FUZZ_CHECK(!field.isEmpty());
            FUZZ_CHECK(!field.contains(QLatin1Char(',')));
            FUZZ_CHECK(!field.contains(QLatin1Char('\n')));
            FUZZ_CHECK(!field.contains(QChar(0)));
        }
    }
    return 0;
}
