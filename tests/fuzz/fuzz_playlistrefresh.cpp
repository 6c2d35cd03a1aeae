// The refresh after connecting: the name answer, the playlist answer and the
// state record together, with the local copy of the playlist written under
// the name the device gave. Input: the three answers separated by 0x1E.
#include "fuzzcheck.h"
#include "playlistmanager.h"
#include "playlistresult.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir *gOuter = nullptr;
QString gInner;
QString gStartDir;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzCheck::silenceQtMessages();
    // The copy is written to the working directory; a directory of our own
    // inside another of our own shows whether anything lands outside it.
    gOuter = new QTemporaryDir;
    gInner = gOuter->filePath(QStringLiteral("work"));
    gStartDir = QDir::currentPath();
    if (!gOuter->isValid() || !QDir().mkpath(gInner))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts = FuzzCheck::bytes(data, size).split('\x1e');
    const QByteArray nameAnswer = parts.value(0);
    const QByteArray listAnswer = parts.value(1);
    const QByteArray stateAnswer = parts.value(2);

    PlayListManager manager;
    // Back in the start directory between inputs: libFuzzer's own paths may
    // be relative to it.
    FUZZ_CHECK(QDir::setCurrent(gInner));
    const int ret = manager.updatePlayList(nameAnswer, listAnswer, stateAnswer);
    FUZZ_CHECK(QDir::setCurrent(gStartDir));
    FUZZ_CHECK(ret ==
               (listAnswer.size() <= 6 ? PlayListResult::ListUnreadable : PlayListResult::Ok));

    QString name;
    QList<PlayListItem> items;
    int playing = 0;
    manager.getUsingPlayList(name, items, playing);
    QList<PlayListItem> decoded;
    manager.parsePlayListData(listAnswer, decoded);
    FUZZ_CHECK(items == decoded);

    const QDir outer(gOuter->path());
    FUZZ_CHECK(outer.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot) == QStringList{QStringLiteral("work")});
    const QDir inner(gInner);
    const QStringList written =
        inner.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    FUZZ_CHECK(written.size() <= 1);
    for (const QString &file : written) {
        FUZZ_CHECK(ret == PlayListResult::Ok);
        FUZZ_CHECK(!file.contains(QLatin1Char('/')));
        FUZZ_CHECK(name.endsWith(file));
        // Joined by hand: QDir would take a name starting with ':' for a
        // resource path.
        const QString path = gInner + QLatin1Char('/') + file;
        FUZZ_CHECK(QFileInfo(path).isFile());
        FUZZ_CHECK(QFile::remove(path));
    }
    return 0;
}
