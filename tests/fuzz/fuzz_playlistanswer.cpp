// The answer that carries a playlist: one item per line, "name,size,cycles".
#include "listanswercheck.h"
#include "playlistmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = FuzzCheck::bytes(data, size);
    PlayListManager manager;

    // A prefilled item shows the parser appends to the list it is given, and checkAppendedLines
    // requires that item to stay first and unchanged.
    PlayListItem held;
    held.name = QStringLiteral("held.mp4");
    held.size = QStringLiteral("1M");
    held.cycles = 7;
    QList<PlayListItem> items{held};

    const int ret = manager.parsePlayListData(answer, items);
    // A short answer here reports ShortPlayList. The checked fields are name and size, which must
    // not contain a comma.
    FuzzCheck::checkAppendedLines(answer, ret, PlayListResult::ShortPlayList, items, held,
                                  QLatin1Char(','), [](const PlayListItem &item) {
                                      return QStringList{item.name, item.size};
                                  });
    return 0;
}
