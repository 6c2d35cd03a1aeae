/*
 * Runs ContentCache and ContentStage against the real transcode script. initTestCase makes a short
 * video with sound and a still picture with ffmpeg in a temporary work directory, and each test
 * keeps its cache in its own subdirectory of it. prepare turns a source and a panel size into a
 * ContentEntry: its path, the name it is sent as, its size, its SHA-256, whether it was converted,
 * and an error. conversions counts transcodes per cache object, and trim removes entries beyond a
 * byte limit. A ContentStage, when made, removes abandoned stage folders, and it removes its own
 * folder when destroyed.
 */
#include "contentcache.h"
#include "contentstage.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

// The content cache with the real transcoder: the same bytes on every run,
// one conversion per source and panel size, damaged entries converted
// again, and the least recently used entries removed first.
class TestContentCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameSourceGivesSameBytes_data();
    void sameSourceGivesSameBytes();
    void oneConversionPerSourceAndSize();
    void damagedEntryIsConvertedAgain();
    void plainFileIsUsedAsItIs();
    void failedConversionSaysWhy();
    void trimRemovesLeastRecentlyUsedFirst();
    void maxBytesFromEnvironment_data();
    void maxBytesFromEnvironment();
    void stageNamesTheFileAsTheDeviceStoresIt();
    void abandonedStageRemoved_data();
    void abandonedStageRemoved();

private:
    // Each test works in its own subdirectory of mWork, so caches share entries only where a test
    // points two of them at one directory.
    QString cacheIn(const QString &name) const { return mWork.filePath(name); }
    static int entriesIn(const QString &dir)
    {
        // Counts converted entries only; the .sha256 files beside them are not counted.
        return QDir(dir).entryList({QStringLiteral("*.mp4")}, QDir::Files).size();
    }

    QTemporaryDir mWork;
    QString mVideo;
    QString mPicture;
};

namespace {

// True only when ffmpeg exits normally with code 0 within 60 s; a crash or a timeout counts as
// failure.
bool runFfmpeg(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), args);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

void TestContentCache::initTestCase()
{
    QVERIFY(mWork.isValid());
    // The transcode script must sit at ../ffmpeg/ffmpeg.sh relative to the test binary's
    // directory.
    QVERIFY2(QFile::exists(QCoreApplication::applicationDirPath() + "/../ffmpeg/ffmpeg.sh"),
             "the real transcode script must lie beside this binary's directory");
    // Large enough for the encoder to use threads and rate control.
    mVideo = mWork.filePath("Promo.AVI");
    // Video in mpeg4 with 16-bit PCM sound. -shortest ends the file with the shorter of the two
    // one-second inputs.
    QVERIFY(runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "mpeg4", "-c:a",
                       "pcm_s16le", "-shortest", mVideo}));
    mPicture = mWork.filePath("logo.png");
    // A single 200x160 frame, used as the picture source.
    QVERIFY(runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=200x160",
                       "-frames:v", "1", mPicture}));
}

void TestContentCache::sameSourceGivesSameBytes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("sentAs");
    // Promo.AVI must be sent as Promo.mp4 and logo.png as logo.mp4.
    QTest::newRow("video") << mVideo << "Promo.mp4";
    QTest::newRow("picture") << mPicture << "logo.mp4";
}

void TestContentCache::sameSourceGivesSameBytes()
{
    QFETCH(QString, source);
    QFETCH(QString, sentAs);
    // Two caches, as two runs on two days would convert it.
    ContentCache first(cacheIn("same-a-" + sentAs), ContentCache::kDefaultMaxBytes);
    ContentCache second(cacheIn("same-b-" + sentAs), ContentCache::kDefaultMaxBytes);
    const ContentEntry a = first.prepare(source, "512x512");
    const ContentEntry b = second.prepare(source, "512x512");
    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
    QVERIFY(a.converted && b.converted);
    QCOMPARE(a.sentAs, sentAs);
    const QByteArray bytes = TestFiles::readFile(a.path);
    QVERIFY(bytes.size() > 1000);
    QCOMPARE(TestFiles::readFile(b.path), bytes);
    // The entry's size and hex SHA-256 must describe the bytes on disk.
    QCOMPARE(a.size, qint64(bytes.size()));
    QCOMPARE(a.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // No time stamp or encoder version in the container.
    QVERIFY(!bytes.contains("Lavf"));
}

void TestContentCache::oneConversionPerSourceAndSize()
{
    const QString dir = cacheIn("per-size");
    ContentCache cache(dir, ContentCache::kDefaultMaxBytes);
    const ContentEntry small = cache.prepare(mPicture, "512x512");
    // A second prepare at the same panel size reuses the entry: still one conversion, with the
    // same path and hash.
    const ContentEntry again = cache.prepare(mPicture, "512x512");
    QCOMPARE(cache.conversions(), 1);
    QVERIFY(small.converted);
    QVERIFY(!again.converted);
    QCOMPARE(again.path, small.path);
    QCOMPARE(again.sha256, small.sha256);

    // Another model's panel: another entry. A second program sharing the
    // directory finds both.
    const ContentEntry large = cache.prepare(mPicture, "1024x1024");
    QCOMPARE(cache.conversions(), 2);
    QVERIFY(large.path != small.path);
    QVERIFY(large.sha256 != small.sha256);
    QCOMPARE(entriesIn(dir), 2);
    // conversions counts per object. A new cache over the same directory finds the entry and
    // reports 0.
    ContentCache other(dir, ContentCache::kDefaultMaxBytes);
    QVERIFY(!other.prepare(mPicture, "1024x1024").converted);
    QCOMPARE(other.conversions(), 0);
}

void TestContentCache::damagedEntryIsConvertedAgain()
{
    ContentCache cache(cacheIn("damaged"), ContentCache::kDefaultMaxBytes);
    const ContentEntry first = cache.prepare(mPicture, "512x512");
    const QByteArray good = TestFiles::readFile(first.path);
    QByteArray bad = good;
    // XOR with 0x55 changes the middle byte but keeps the length, so only a check of the content
    // notices it.
    bad[bad.size() / 2] = char(bad.at(bad.size() / 2) ^ 0x55);
    QVERIFY(TestFiles::writeFile(first.path, bad));

    const ContentEntry second = cache.prepare(mPicture, "512x512");
    QVERIFY(second.converted);
    QCOMPARE(cache.conversions(), 2);
    // The new conversion yields the same bytes and hash as the first one.
    QCOMPARE(TestFiles::readFile(second.path), good);
    QCOMPARE(second.sha256, first.sha256);
}

void TestContentCache::plainFileIsUsedAsItIs()
{
    const QString file = mWork.filePath("notes.bin");
    QVERIFY(TestFiles::writeFile(file, "plain bytes"));
    ContentCache cache(cacheIn("plain"), ContentCache::kDefaultMaxBytes);
    // A .bin source is not converted. The entry points at the file itself, sent under its own
    // name, 11 bytes long.
    const ContentEntry entry = cache.prepare(file, "512x512");
    QVERIFY(entry.error.isEmpty());
    QCOMPARE(entry.path, file);
    QCOMPARE(entry.sentAs, QString("notes.bin"));
    QCOMPARE(entry.size, qint64(11));
    QCOMPARE(entry.sha256,
             QCryptographicHash::hash("plain bytes", QCryptographicHash::Sha256).toHex());
    QCOMPARE(cache.conversions(), 0);
    // Nothing is written to the cache directory for it.
    QCOMPARE(entriesIn(cacheIn("plain")), 0);
}

void TestContentCache::failedConversionSaysWhy()
{
    const QString broken = mWork.filePath("broken.mp4");
    // The file has an .mp4 name but holds text, so conversion is tried and ffmpeg fails.
    QVERIFY(TestFiles::writeFile(broken, "not a video at all"));
    const QString dir = cacheIn("broken");
    ContentCache cache(dir, ContentCache::kDefaultMaxBytes);
    const ContentEntry entry = cache.prepare(broken, "512x512");
    QCOMPARE(entry.error, QStringLiteral("cannot convert %1 (ffmpeg failed)").arg(broken));
    QVERIFY(entry.path.isEmpty());
    // A failed conversion leaves no entry behind.
    QCOMPARE(entriesIn(dir), 0);
    // A missing source gives a read error instead, even with a zero byte limit.
    QCOMPARE(ContentCache(dir, 0).prepare(mWork.filePath("missing.png"), "512x512").error,
             QStringLiteral("cannot read %1").arg(mWork.filePath("missing.png")));
}

void TestContentCache::trimRemovesLeastRecentlyUsedFirst()
{
    const QString dir = cacheIn("trim");
    QVERIFY(QDir().mkpath(dir));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Oldest first: a, b, c; 100 bytes each.
    const QStringList names{"a", "b", "c"};
    for (int i = 0; i < names.size(); ++i) {
        const QString path = dir + "/" + names.at(i) + ".mp4";
        QVERIFY(TestFiles::writeFile(path, QByteArray(100, 'x')));
        // Each entry gets a .sha256 file beside it, and trim removes the pair together.
        QVERIFY(TestFiles::writeFile(dir + "/" + names.at(i) + ".sha256", "0\n"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Ages: a at now minus 3600 s, b at minus 3540 s, c at minus 3480 s, so a is the least
        // recently used.
        QVERIFY(file.setFileTime(now.addSecs(-3600 + 60 * i), QFileDevice::FileModificationTime));
    }
    // Limit 150 against 300 bytes: dropping a leaves 200, still over the limit; dropping b leaves
    // 100, so only c stays.
    ContentCache cache(dir, 150);
    cache.trim();
    QCOMPARE(QDir(dir).entryList({"*.mp4"}, QDir::Files), QStringList{"c.mp4"});
    QCOMPARE(QDir(dir).entryList({"*.sha256"}, QDir::Files), QStringList{"c.sha256"});

    // An entry this run uses stays, however small the limit.
    const ContentEntry used = cache.prepare(mPicture, "512x512");
    // A cache that has not used the entry in this run trims it under limit 0, leaving none.
    ContentCache(dir, 0).trim();
    QCOMPARE(entriesIn(dir), 0);
    ContentCache keeping(dir, 0);
    const ContentEntry again = keeping.prepare(mPicture, "512x512");
    // Having just prepared the entry again, this cache keeps it even under limit 0, and the
    // reconverted hash equals the earlier one.
    keeping.trim();
    QVERIFY(QFile::exists(again.path));
    QCOMPARE(again.sha256, used.sha256);
}

void TestContentCache::maxBytesFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("bytes");
    // Unset gives the default. M and G, in either case, multiply by 2^20 and 2^30, so 2g is
    // 2147483648. Zero stays zero; words and negatives give -1.
    QTest::newRow("unset") << QByteArray() << ContentCache::kDefaultMaxBytes;
    QTest::newRow("bytes") << QByteArray("123456") << qint64(123456);
    QTest::newRow("megabytes") << QByteArray("10M") << qint64(10 * 1024 * 1024);
    QTest::newRow("gigabytes, lower case") << QByteArray("2g") << qint64(2LL << 30);
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("words") << QByteArray("lots") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-5M") << qint64(-1);
}

void TestContentCache::maxBytesFromEnvironment()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, bytes);
    // An empty value stands for the unset row.
    if (value.isEmpty())
        qunsetenv("ORVANE_CACHE_MAX");
    else
        qputenv("ORVANE_CACHE_MAX", value);
    QCOMPARE(ContentCache::maxBytesFromEnvironment(), bytes);
    // Unset again so later tests do not see the limit.
    qunsetenv("ORVANE_CACHE_MAX");
}

void TestContentCache::stageNamesTheFileAsTheDeviceStoresIt()
{
    const QString dir = cacheIn("stage");
    ContentCache cache(dir, ContentCache::kDefaultMaxBytes);
    // Not const, because place rewrites entry.path to the staged file.
    ContentEntry entry = cache.prepare(mVideo, "512x512");
    const QString cached = entry.path;
    const QByteArray bytes = TestFiles::readFile(cached);
    QString stagedPath;
    {
        ContentStage stage(dir);
        QVERIFY(stage.place(entry, "512x512"));
        stagedPath = entry.path;
        // The staged file carries the name the device stores, Promo.mp4, rather than the cache
        // entry's name.
        QCOMPARE(QFileInfo(stagedPath).fileName(), QString("Promo.mp4"));
        // The staged bytes outlive the cache entry.
        QVERIFY(QFile::remove(cached));
        // The staged path still reads the same bytes after the cache file is gone.
        QCOMPARE(TestFiles::readFile(stagedPath), bytes);
    }
    // Leaving the scope destroyed the stage, which removed its file.
    QVERIFY(!QFile::exists(stagedPath));
}

// A run killed before it removed its stage folder leaves it; the next run
// removes it, and nothing another run still uses.
void TestContentCache::abandonedStageRemoved_data()
{
    // kind picks the folder set up below; removed says whether making a new stage deletes it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("its run ended: owner file not held") << "owner gone" << true;
    QTest::newRow("its run is alive: owner file held") << "owner holds" << false;
    QTest::newRow("a stage of this process") << "live stage" << false;
    QTest::newRow("no owner file, just made") << "ownerless, new" << false;
    QTest::newRow("no owner file, two days old") << "ownerless, old" << true;
    // Being made by a run: its owner file not locked yet.
    QTest::newRow("hidden, just made") << "hidden, new" << false;
    QTest::newRow("hidden, two days old") << "hidden, old" << true;
    QTest::newRow("a link named like a stage") << "link" << false;
    QTest::newRow("another folder") << "other" << false;
}

void TestContentCache::abandonedStageRemoved()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    // Each row gets its own cache directory, named after its data tag.
    const QString cache = cacheIn(QStringLiteral("abandoned-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(cache));
    std::unique_ptr<ContentStage> live;
    // Default folder, named like a stage; the rows below may replace it.
    QString folder = cache + "/stage-Ab12Cd";
    QString kept; // what must outlive the clean-up in any case
    // Descriptor of the locked owner file; -1 while nothing is held.
    int held = -1;
    if (kind == "live stage") {
        live = std::make_unique<ContentStage>(cache);
        folder = live->path();
    } else if (kind == "link") {
        // A real directory with a file, outside the cache and linked in under a stage name. Its
        // file must survive the clean-up.
        kept = mWork.filePath("linked-" + kind);
        QVERIFY(QDir().mkpath(kept));
        QVERIFY(TestFiles::writeFile(kept + "/a.mp4", "bytes"));
        folder = cache + "/stage-link";
        QVERIFY(QFile::link(kept, folder));
    } else {
        if (kind == "other")
            folder = cache + "/Promo-512x512";
        else if (kind.startsWith("hidden"))
            folder = cache + "/.stage-Ab12Cd";
        // A nested subfolder holding a file, so removing the folder must go down into it.
        QVERIFY(QDir().mkpath(folder + "/512x512"));
        QVERIFY(TestFiles::writeFile(folder + "/512x512/a.mp4", "bytes"));
    }
    // These kinds get an owner file; the ownerless kinds have none.
    if (kind == "owner gone" || kind == "owner holds" || kind == "other" || kind == "hidden, new") {
        const QString owner = folder + '/' + ContentStage::kOwnerFile;
        QVERIFY(TestFiles::writeFile(owner, ""));
        if (kind == "owner holds") {
            // An exclusive flock on the owner file, kept until the descriptor is closed, marks the
            // folder as in use by a running program.
            held = ::open(QFile::encodeName(owner).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(held >= 0);
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
    }
    if (kind.endsWith(", old")) {
        // Sets the folder's access and modification times two days back.
        const timeval twoDaysAgo{QDateTime::currentSecsSinceEpoch() - qint64(2) * 24 * 3600, 0};
        const timeval times[2] = {twoDaysAgo, twoDaysAgo};
        QCOMPARE(::utimes(QFile::encodeName(folder).constData(), times), 0);
    }

    // A new run's stage cleans up as it is made.
    {
        ContentStage next(cache);
        QVERIFY(QFileInfo(next.path()).isDir());
        // The folder exists afterwards exactly when removed is false, and a surviving folder is a
        // symlink only in the link row.
        QCOMPARE(QFileInfo::exists(folder), !removed);
        if (!removed)
            QCOMPARE(QFileInfo(folder).isSymLink(), kind == "link");
    }
    if (!kept.isEmpty())
        QCOMPARE(TestFiles::readFile(kept + "/a.mp4"), QByteArray("bytes"));
    if (held >= 0) {
        // Once its run ends, the next one removes it.
        ::close(held);
        // With the lock released, the folder counts as abandoned, and removeAbandoned removes
        // exactly that one.
        QCOMPARE(ContentStage::removeAbandoned(cache), 1);
        QVERIFY(!QFileInfo::exists(folder));
    }
    // Every stage made here went with its object.
    const QStringList left = QDir(cache).entryList({"stage-*"}, QDir::AllEntries | QDir::Hidden);
    const bool visibleStage = !kind.startsWith("hidden") && kind != "other";
    QCOMPARE(left.size(), int(!removed && kind != "owner holds" && visibleStage));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestContentCache)
#include "tst_contentcache.moc"
