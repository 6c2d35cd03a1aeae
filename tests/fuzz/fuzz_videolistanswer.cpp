// The answer that lists the video files on the device: "name;size" per line.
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

    VideoItem held;
    held.selected = true;
    held.name = QStringLiteral("held.mp4");
    QList<VideoItem> videos{held};

    const int ret = manager.parseVideoListData(answer, videos);
    if (answer.size() <= 6) {
        FUZZ_CHECK(ret == 5);
        FUZZ_CHECK(videos.size() == 1 && videos.first() == held);
        return 0;
    }
    FUZZ_CHECK(ret == 0);
    FUZZ_CHECK(!videos.isEmpty() && videos.first() == held);

    const QByteArray text = FuzzCheck::textBytes(answer, 7);
    FUZZ_CHECK(videos.size() - 1 <= text.count('\n') + 1);
    for (int i = 1; i < videos.size(); ++i) {
        const VideoItem &video = videos.at(i);
        FUZZ_CHECK(!video.selected);
        for (const QString &field : {video.name, video.size}) {
            FUZZ_CHECK(!field.isEmpty());
            FUZZ_CHECK(!field.contains(QLatin1Char(';')));
            FUZZ_CHECK(!field.contains(QLatin1Char('\n')));
            FUZZ_CHECK(!field.contains(QChar(0)));
        }
    }
    return 0;
}
