// The answer that lists the video files on the device: "name;size" per line.
#include "listanswercheck.h"
#include "playlistmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = FuzzCheck::bytes(data, size);
    PlayListManager manager;

    // The held item is marked selected, and every appended item must still come back unselected.
    VideoItem held;
    held.selected = true;
    held.name = QStringLiteral("held.mp4");
    QList<VideoItem> videos{held};

    const int ret = manager.parseVideoListData(answer, videos);
    // Unlike the playlist answer, a short answer here reports BadAnswer. The checked fields are
    // name and size, which must not contain ';'.
    FuzzCheck::checkAppendedLines(answer, ret, PlayListResult::BadAnswer, videos, held,
                                  QLatin1Char(';'), [](const VideoItem &video) {
                                      return QStringList{video.name, video.size};
                                  });
    // The loop starts at 1 because index 0 is the held item, the only one allowed to be selected.
    for (int i = 1; i < videos.size(); ++i)
        FUZZ_CHECK(!videos.at(i).selected);
    return 0;
}
