/*
 * Checks TranscodeLocation::directory, which is given the application directory and returns where
 * working copies go. initTestCase points the cache location into a temporary directory, so every
 * expected path is known in advance. The table builds each kind of application directory and
 * expects it back only when it exists and can be written; otherwise it expects the cache path. The
 * last two tests check that the cache fallback is created private to its owner and that it is
 * still returned when it cannot be created.
 */
#include "transcodelocation.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// Where working copies and the transcode directory go: beside the program
// when it may write there, else in the user's cache directory.
class TestTranscodeLocation : public QObject
{
    Q_OBJECT

public:
    // These are the kinds of application directory that choice() builds. Q_ENUM lets QTest hold
    // them as a data column and print them.
    enum AppDir
    {
        Writable,
        ReadOnly,
        Missing,
        PlainFile,
        Empty
    };
    Q_ENUM(AppDir)

private slots:
    void initTestCase();
    void choice_data();
    void choice();
    void cacheDirectoryIsPrivate();
    void cacheThatCannotBeMadeIsStillNamed();

private:
    QTemporaryDir mWork;
    QString mCache;
};

void TestTranscodeLocation::initTestCase()
{
    QVERIFY(mWork.isValid());
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    // Setting XDG_CACHE_HOME and the application name fixes CacheLocation at <work>/cache/orvane.
    // The comparison confirms that before any test relies on mCache.
    qputenv("XDG_CACHE_HOME", mWork.filePath(QStringLiteral("cache")).toUtf8());
    mCache = mWork.filePath(QStringLiteral("cache/orvane"));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), mCache);
}

void TestTranscodeLocation::choice_data()
{
    QTest::addColumn<AppDir>("appDir");
    QTest::addColumn<bool>("inAppDir");
    QTest::newRow("writable application directory (build tree)") << Writable << true;
    QTest::newRow("read-only application directory (installed)") << ReadOnly << false;
    QTest::newRow("application directory missing") << Missing << false;
    QTest::newRow("application directory is a file") << PlainFile << false;
    QTest::newRow("no application directory") << Empty << false;
}

void TestTranscodeLocation::choice()
{
    QFETCH(AppDir, appDir);
    QFETCH(bool, inAppDir);

    // Each kind gets its own path, for example ReadOnly becomes "app-1", so rows never reuse one
    // another's directory.
    QString path = mWork.filePath(QStringLiteral("app-%1").arg(int(appDir)));
    switch (appDir) {
    case Writable:
        QVERIFY(QDir().mkpath(path));
        break;
    case ReadOnly:
        // The permission bits do not hold back root.
        if (geteuid() == 0)
            QSKIP("root may write into any directory");
        QVERIFY(QDir().mkpath(path));
        // Only owner read and search are granted, so the directory exists but cannot be written.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
        break;
    case Missing:
        break;
    case PlainFile: {
        QFile file(path);
        // Opening for writing creates an empty regular file where a directory is expected.
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case Empty:
        path.clear();
        break;
    }

    QCOMPARE(TranscodeLocation::directory(path), inAppDir ? path : mCache);
}

// The working copies are the user's own media.
void TestTranscodeLocation::cacheDirectoryIsPrivate()
{
    // Removing the cache first, which an earlier row may have created, forces directory() to
    // create it during this call.
    QDir(mCache).removeRecursively();
    QCOMPARE(TranscodeLocation::directory(QString()), mCache);
    QVERIFY(QFileInfo(mCache).isDir());
    // The directory must be exactly owner read, write and search. The User flags appear as well
    // because Qt reports them for the current user, who owns the directory.
    QCOMPARE(QFileInfo(mCache).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadUser |
                                                  QFile::WriteUser | QFile::ExeUser);
}

// The caller finds out when it creates the transcode directory; the place is
// never swapped for another one (such as the working directory).
void TestTranscodeLocation::cacheThatCannotBeMadeIsStillNamed()
{
    const QString blocker = mWork.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_CACHE_HOME", blocker.toUtf8());
    const QString location = TranscodeLocation::directory(QString());
    // The variable is restored before any comparison. A failing QCOMPARE returns at once and would
    // otherwise leave the blocker in place for later tests.
    qputenv("XDG_CACHE_HOME", mWork.filePath(QStringLiteral("cache")).toUtf8());

    QCOMPARE(location, blocker + QStringLiteral("/orvane"));
    // A regular file stands where the cache directory should be, so the transcode directory cannot
    // be made beneath it.
    QVERIFY(!QDir().mkpath(location + QStringLiteral("/transcode")));
}

QTEST_GUILESS_MAIN(TestTranscodeLocation)
#include "tst_transcodelocation.moc"
