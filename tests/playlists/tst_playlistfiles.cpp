// Playlist files: exact format, failures that must keep the old file, the
// round trip through the decoder, and the local copy made by a refresh.
#include "debuglines.h"
#include "devicebytes.h"
#include "filesizelimit.h"
#include "playlistmanager.h"
#include "playlistrecords.h"
#include "playlistresult.h"
#include "testfiles.h"
#include "usingplaylist.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace DeviceBytes;

namespace {

using TestFiles::readAll;

// Writes the bytes and truncates whatever was at the path. A failed QVERIFY or QCOMPARE here
// records the failure but returns only from this helper, so the calling test keeps running.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Lists names sorted by name, hidden ones included and "." and ".." left out. Without
// QDir::System, named pipes and dangling links are not listed, so localCopyTarget builds its own
// listing for those cases.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The value passed as playing comes back as usingPlayList(m).playing after a successful refresh.
// refreshWritesLocalCopy also expects getPlayerState() to read 4 from this record.
QByteArray stateAnswer(quint8 playing)
{
    return StateRecord().set(3, 1).set(7, playing).set(50, 2).set(54, 4).bytes();
}

// The exact bytes the writers produce for item("a.mp4", "1M", 1) and item("b.mp4", "2M", 3): the
// three fields of each item, each followed by a comma, and every line ending in CR LF.
const QByteArray kTwoItems("a.mp4,1M,1,\r\nb.mp4,2M,3,\r\n");

// File type and permission bits of the entry itself (a link is not
// followed); 0 when there is none.
mode_t entryMode(const QString &path)
{
    // Zero-initialised so that a failed lstat leaves nothing half-read, and the function then
    // returns 0.
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

} // namespace

// Each test runs with its current directory set to a new empty work directory. Relative playlist
// names therefore land there, and a directory listing shows every file a call created or left
// behind.
class TestPlayListFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void twoItemExample();
    void emptyListGivesEmptyFile();
    void emptyNameCreatesNothing();
    void overwriteReplacesContent();
    void bytesForm_data();
    void bytesForm();
    void failedOpen_data();
    void failedOpen();
    void failedWriteKeepsOldFile();
    void roundTrip_data();
    void roundTrip();
    void refusedNames_data();
    void refusedNames();
    void allowedNames_data();
    void allowedNames();

    void refreshWritesLocalCopy();
    void refreshWithBadPlayListData();
    void refreshKeepsNameOnBadNameAnswer();
    void refreshHostileNames_data();
    void refreshHostileNames();
    void localCopyTarget_data();
    void localCopyTarget();

private:
    // Created in init() and deleted in cleanup(), which removes the whole tree with every file a
    // test made.
    QTemporaryDir *mRoot = nullptr;
    // A subdirectory of the root, so names that climb out with "..", or absolute paths into the
    // root, show up as changes to the root's listing.
    QString mWork; // current directory during a test, inside mRoot
    // Saved in init() so cleanup() can leave the temporary tree before it is deleted.
    QString mOldCurrent;
};

void TestPlayListFiles::init()
{
    mRoot = new QTemporaryDir;
    QVERIFY(mRoot->isValid());
    mWork = mRoot->filePath(QStringLiteral("work"));
    // The work directory must exist before setCurrent(); otherwise the test stops at the next
    // check.
    QVERIFY(QDir().mkpath(mWork));
    mOldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(mWork));
}

void TestPlayListFiles::cleanup()
{
    // Restored first because the current directory lies inside the tree that the next line
    // deletes.
    QDir::setCurrent(mOldCurrent);
    delete mRoot;
    mRoot = nullptr;
}

// The list writer and savePlayListFile must give byte-identical files. The listing afterwards
// proves that neither call left a temporary file next to its target.
void TestPlayListFiles::twoItemExample()
{
    PlayListManager m;
    const QList<PlayListItem> items{item("a.mp4", "1M", 1), item("b.mp4", "2M", 3)};
    QCOMPARE(m.writePlayListToFile(items, QStringLiteral("list.txt")), int(PlayListResult::Ok));
    QCOMPARE(readAll(QStringLiteral("list.txt")), kTwoItems);
    QCOMPARE(m.savePlayListFile(QStringLiteral("saved.txt"), items), int(PlayListResult::Ok));
    QCOMPARE(readAll(QStringLiteral("saved.txt")), kTwoItems);
    QCOMPARE(entries(mWork), (QStringList{"list.txt", "saved.txt"}));
}

void TestPlayListFiles::emptyListGivesEmptyFile()
{
    PlayListManager m;
    // An existing file is truncated to zero length by an empty list; its old content is not kept.
    writeRaw(QStringLiteral("list.txt"), "old content");
    QCOMPARE(m.writePlayListToFile(QList<PlayListItem>(), QStringLiteral("list.txt")),
             int(PlayListResult::Ok));
    QCOMPARE(readAll(QStringLiteral("list.txt")), QByteArray());
}

void TestPlayListFiles::emptyNameCreatesNothing()
{
    PlayListManager m;
    const QList<PlayListItem> items{item("a.mp4", "1M", 1)};
    // Covers both writePlayListToFile overloads (item list and raw bytes) and savePlayListFile.
    // Each must report NoFileName and create nothing.
    QCOMPARE(m.writePlayListToFile(items, QString()), int(PlayListResult::NoFileName));
    QCOMPARE(m.writePlayListToFile(kTwoItems, QString()), int(PlayListResult::NoFileName));
    QCOMPARE(m.savePlayListFile(QString(), items), int(PlayListResult::NoFileName));
    QCOMPARE(entries(mWork), QStringList());
}

void TestPlayListFiles::overwriteReplacesContent()
{
    PlayListManager m;
    const QList<PlayListItem> longList{item("first-long-name.mp4", "100M", 10),
                                       item("second.mp4", "2M", 2), item("third.mp4", "3M", 3)};
    // The second, much shorter content must replace the first completely, with no tail of
    // "first-long-name..." surviving past the new 13 bytes.
    QCOMPARE(m.writePlayListToFile(longList, QStringLiteral("list.txt")), int(PlayListResult::Ok));
    QCOMPARE(m.writePlayListToFile(QList<PlayListItem>{item("x.mp4", "1K", 5)},
                                   QStringLiteral("list.txt")),
             int(PlayListResult::Ok));
    QCOMPARE(readAll(QStringLiteral("list.txt")), QByteArray("x.mp4,1K,5,\r\n"));
    QCOMPARE(entries(mWork), QStringList{"list.txt"});
}

// Rows for the raw-bytes overload. The bytes are cut at the first zero byte, valid UTF-8 passes
// unchanged, and an invalid byte such as 0xFF becomes the UTF-8 replacement character EF BF BD.
void TestPlayListFiles::bytesForm_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain") << kTwoItems << kTwoItems;
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // The explicit length 19 keeps the zero byte and "b,2M,2,\r\n" in the array; without it the
    // constructor would stop at the zero. Only the 9 bytes before the zero are expected on disk.
    QTest::newRow("stops at zero byte")
        << QByteArray("a,1M,1,\r\n\0b,2M,2,\r\n", 19) << QByteArray("a,1M,1,\r\n");
    QTest::newRow("utf-8 unchanged")
        << QByteArray("vid\xC3\xA9o.mp4,1M,1,\r\n") << QByteArray("vid\xC3\xA9o.mp4,1M,1,\r\n");
    QTest::newRow("invalid utf-8 replaced")
        << QByteArray("a\xFF.mp4") << QByteArray("a\xEF\xBF\xBD.mp4");
}

void TestPlayListFiles::bytesForm()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, written);
    PlayListManager m;
    QCOMPARE(m.writePlayListToFile(data, QStringLiteral("list.txt")), int(PlayListResult::Ok));
    QCOMPARE(readAll(QStringLiteral("list.txt")), written);
}

void TestPlayListFiles::failedOpen_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("isDirectory");

    // Opening fails because the parent directory "nowhere" does not exist.
    QTest::newRow("missing directory") << "nowhere/list.txt" << false;
    // A directory with a file inside sits under the playlist name. The write must fail without
    // replacing or emptying it.
    QTest::newRow("name of an existing directory") << "adir.txt" << true;
}

void TestPlayListFiles::failedOpen()
{
    QFETCH(QString, fileName);
    QFETCH(bool, isDirectory);
    if (isDirectory) {
        QVERIFY(QDir().mkdir(fileName));
        writeRaw(fileName + QStringLiteral("/inside.txt"), "keep");
    }
    // Taken after the directory is set up, so the later comparison sees only what the failed write
    // changed.
    const QStringList before = entries(mWork);

    PlayListManager m;
    QCOMPARE(m.writePlayListToFile(QList<PlayListItem>{item("a.mp4", "1M", 1)}, fileName),
             int(PlayListResult::NotWritten));

    QCOMPARE(entries(mWork), before); // no temporary left behind
    if (isDirectory) {
        QVERIFY(QFileInfo(fileName).isDir());
        QCOMPARE(readAll(fileName + QStringLiteral("/inside.txt")), QByteArray("keep"));
    }
}

void TestPlayListFiles::failedWriteKeepsOldFile()
{
    PlayListManager m;
    QCOMPARE(m.writePlayListToFile(kTwoItems, QStringLiteral("list.txt")), int(PlayListResult::Ok));

    QList<PlayListItem> big;
    // Each line is 18 bytes for a one-digit index ("clip0.mp4,10M,1,\r\n"), so the 2000 lines come
    // to far more than the 4096 set below.
    for (int i = 0; i < 2000; ++i)
        big.append(item(QStringLiteral("clip%1.mp4").arg(i), QStringLiteral("10M"), 1));
    {
        // The limit object lives only inside this block; the same write after the block succeeds.
        FileSizeLimit limit(4096);
        QVERIFY(limit.ok());
        QCOMPARE(m.writePlayListToFile(big, QStringLiteral("list.txt")),
                 int(PlayListResult::NotWritten));
    }
    // After the failed write the earlier file keeps its exact bytes, and no second entry appears
    // beside it.
    QCOMPARE(readAll(QStringLiteral("list.txt")), kTwoItems);
    QCOMPARE(entries(mWork), QStringList{"list.txt"});

    // Without the limit the same write goes through.
    QCOMPARE(m.writePlayListToFile(big, QStringLiteral("list.txt")), int(PlayListResult::Ok));
    // The last item, index 1999, closes the file, showing that every line was written.
    QVERIFY(readAll(QStringLiteral("list.txt")).endsWith("clip1999.mp4,10M,1,\r\n"));
}

void TestPlayListFiles::roundTrip_data()
{
    QTest::addColumn<QList<PlayListItem>>("items");

    using L = QList<PlayListItem>;
    QTest::newRow("empty") << L();
    QTest::newRow("one") << L{item("a.mp4", "1M", 1)};
    QTest::newRow("several, odd cycles")
        << L{item("a.mp4", "1M", 0), item("b.mp4", "12.5M", 99999), item("c.mp4", "3", -2)};
    QTest::newRow("non-ASCII names")
        << L{item(QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC.mp4"), "5M", 2),
             item(QString::fromUtf8("caf\xC3\xA9 clip.mp4"), "1K", 3)};
    // Equal items must both survive; the writer and parser do not merge duplicates.
    QTest::newRow("duplicates kept") << L{item("a.mp4", "1M", 1), item("a.mp4", "1M", 1)};
}

void TestPlayListFiles::roundTrip()
{
    QFETCH(QList<PlayListItem>, items);
    PlayListManager m;
    QCOMPARE(m.writePlayListToFile(items, QStringLiteral("list.txt")), int(PlayListResult::Ok));
    QList<PlayListItem> back;
    // The file's bytes are wrapped by readFileAnswer so they reach parsePlayListData in the form a
    // refresh hands it.
    QCOMPARE(m.parsePlayListData(readFileAnswer(readAll(QStringLiteral("list.txt"))), back),
             int(PlayListResult::Ok));
    QCOMPARE(back, items);
}

void TestPlayListFiles::refusedNames_data()
{
    QTest::addColumn<QString>("fileName"); // "<root>" stands for the test's root directory
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("victim"); // a file there before, to stay as it is

    // Only the empty name gives NoFileName; every other refused name gives NotWritten.
    QTest::newRow("empty") << "" << int(PlayListResult::NoFileName) << "";
    QTest::newRow("dot") << "." << int(PlayListResult::NotWritten) << "";
    QTest::newRow("dot dot") << ".." << int(PlayListResult::NotWritten) << "";
    // Regression: every one of these was written.
    QTest::newRow("shell start-up file")
        << ".bashrc" << int(PlayListResult::NotWritten) << ".bashrc";
    QTest::newRow("hidden file not there yet")
        << ".hidden.txt" << int(PlayListResult::NotWritten) << "";
    QTest::newRow("remembered passwords")
        << "password.txt" << int(PlayListResult::NotWritten) << "password.txt";
    QTest::newRow("device log") << "log.txt" << int(PlayListResult::NotWritten) << "log.txt";
    // Differs from "password.txt" only in case, yet is refused. The match against the program's
    // own names ignores case, while "my password.txt" in allowedNames shows that the whole name
    // must match.
    QTest::newRow("own file in other case")
        << "Password.TXT" << int(PlayListResult::NotWritten) << "Password.TXT";
    QTest::newRow("parent directory") << "../x.txt" << int(PlayListResult::NotWritten) << "";
    // The victim is created inside directory "a", which refusedNames makes beforehand.
    QTest::newRow("subdirectory") << "a/b.txt" << int(PlayListResult::NotWritten) << "a/b.txt";
    QTest::newRow("absolute path") << "<root>/abs.txt" << int(PlayListResult::NotWritten) << "";
    QTest::newRow("backslash") << "a\\b.txt" << int(PlayListResult::NotWritten) << "";
    QTest::newRow("line break and comma") << "x\r\ny,z" << int(PlayListResult::NotWritten) << "";
    QTest::newRow("tab") << "a\tb.txt" << int(PlayListResult::NotWritten) << "";
    QTest::newRow("DEL") << "a\x7F.txt" << int(PlayListResult::NotWritten) << "";
    // 296 + 4 = 300 bytes. allowedNames accepts 251 + 4 = 255, so the limit lies between these two
    // lengths.
    QTest::newRow("300-byte name")
        << QString(296, QLatin1Char('n')) + ".txt" << int(PlayListResult::NotWritten) << "";
    // Regression: any name was taken, so a program in the working directory
    // (the build's own binary) could be written over.
    QTest::newRow("program of that name")
        << "orvane" << int(PlayListResult::NotWritten) << "orvane";
    QTest::newRow("without extension") << "morning" << int(PlayListResult::NotWritten) << "";
    // The extension must end the name; a trailing dot is refused even though "a..b.txt" is
    // allowed.
    QTest::newRow("dot at the end") << "a..b.txt." << int(PlayListResult::NotWritten) << "";
    // Regression: the device restarted and took the playlist for firmware.
    QTest::newRow("firmware mark") << "HV_orb.txt" << int(PlayListResult::NotWritten) << "";
    // The mark is refused anywhere in the name and with any extension case. allowedNames shows
    // "hv_orb.txt" passing, so the mark itself is matched case-sensitively.
    QTest::newRow("firmware mark inside")
        << "my_HV_orb_list.TXT" << int(PlayListResult::NotWritten) << "";
    // A name that is only ".txt" starts with a dot, so it falls under the hidden-name rule.
    QTest::newRow("only the extension") << ".txt" << int(PlayListResult::NotWritten) << "";
}

// Regression: playlist files were written under any name, and the names come
// from the device as often as from the user. Every writer refuses a name
// that is not a plain visible file of the working directory, or is one of
// this program's own files, and touches nothing.
void TestPlayListFiles::refusedNames()
{
    QFETCH(QString, fileName);
    QFETCH(int, result);
    QFETCH(QString, victim);
    // Absolute rows name a file in the root, which the root listing below can see.
    fileName.replace(QLatin1String("<root>"), mRoot->path());

    // The directory exists in every row, so "a/b.txt" is refused by the name rule rather than
    // failing for lack of a directory.
    QVERIFY(QDir().mkdir(QStringLiteral("a")));
    if (!victim.isEmpty())
        writeRaw(victim, "keep");
    const QStringList rootBefore = entries(mRoot->path());
    const QStringList workBefore = entries(mWork);

    PlayListManager m;
    const QList<PlayListItem> items{item("a.mp4", "1M", 1)};
    // Collects debug output so the refusal message can be counted.
    DebugLines lines;
    QCOMPARE(m.writePlayListToFile(items, fileName), result);
    QCOMPARE(m.writePlayListToFile(kTwoItems, fileName), result);
    QCOMPARE(m.savePlayListFile(fileName, items), result);
    // Rows whose result is 1 expect one refusal line from each of the three calls. Other rows
    // expect none.
    QCOMPARE(lines.count(QStringLiteral("playlist file name refused")), result == 1 ? 3 : 0);

    QCOMPARE(entries(mRoot->path()), rootBefore);
    QCOMPARE(entries(mWork), workBefore);
    // Directory "a" stays empty unless the victim was placed in it beforehand.
    QCOMPARE(entries(QStringLiteral("a")),
             victim.startsWith("a/") ? QStringList{"b.txt"} : QStringList());
    if (!victim.isEmpty())
        QCOMPARE(readAll(victim), QByteArray("keep"));
}

void TestPlayListFiles::allowedNames_data()
{
    QTest::addColumn<QString>("fileName");

    QTest::newRow("plain") << "list.txt";
    QTest::newRow("spaces") << "my list.txt";
    QTest::newRow("comma") << "a,b.txt";
    QTest::newRow("dots inside") << "a..b.txt";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F\xE6\x97\xA5.txt");
    QTest::newRow("own file name inside a longer one") << "my password.txt";
    QTest::newRow("255 bytes") << QString(251, QLatin1Char('n')) + ".txt";
    QTest::newRow("extension in capitals") << "LIST.TXT";
    QTest::newRow("extension in mixed case") << "List.Txt";
    QTest::newRow("firmware mark in another case") << "hv_orb.txt";
}

// The rule refuses no ordinary playlist name.
void TestPlayListFiles::allowedNames()
{
    QFETCH(QString, fileName);

    PlayListManager m;
    QCOMPARE(m.savePlayListFile(fileName, QList<PlayListItem>{item("a.mp4", "1M", 1)}),
             int(PlayListResult::Ok));
    // Each accepted name creates exactly that file and nothing else, with one item line as
    // content.
    QCOMPARE(entries(mWork), QStringList{fileName});
    QCOMPARE(readAll(fileName), QByteArray("a.mp4,1M,1,\r\n"));
}

void TestPlayListFiles::refreshWritesLocalCopy()
{
    PlayListManager m;
    // The device reports a full path. The local copy takes only its last part, while the playlist
    // in use keeps the full name.
    QCOMPARE(m.updatePlayList(nameAnswer("/mnt/sd/playlists/list1.txt"), readFileAnswer(kTwoItems),
                              stateAnswer(1)),
             int(PlayListResult::Ok));
    const UsingPlayList used = usingPlayList(m);
    const QList<PlayListItem> expected{item("a.mp4", "1M", 1), item("b.mp4", "2M", 3)};
    QCOMPARE(used.name, QStringLiteral("/mnt/sd/playlists/list1.txt"));
    QCOMPARE(used.items, expected);
    QCOMPARE(used.playing, 1);
    QCOMPARE(m.getPlayerState(), 4);

    QCOMPARE(entries(mWork), QStringList{"list1.txt"});
    QCOMPARE(readAll(QStringLiteral("list1.txt")), kTwoItems);
    QList<PlayListItem> back;
    QCOMPARE(m.parsePlayListData(readFileAnswer(readAll(QStringLiteral("list1.txt"))), back),
             int(PlayListResult::Ok));
    // The local copy parses back to the same items the refresh took from the device.
    QCOMPARE(back, used.items);

    // A second refresh replaces the items instead of appending.
    QCOMPARE(m.updatePlayList(nameAnswer("list1.txt"), readFileAnswer("c.mp4,3M,2,\r\n"),
                              stateAnswer(0)),
             int(PlayListResult::Ok));
    QCOMPARE(usingPlayList(m).items, QList<PlayListItem>{item("c.mp4", "3M", 2)});
    QCOMPARE(readAll(QStringLiteral("list1.txt")), QByteArray("c.mp4,3M,2,\r\n"));
}

void TestPlayListFiles::refreshWithBadPlayListData()
{
    PlayListManager m;
    QCOMPARE(m.updatePlayList(nameAnswer("first.txt"), readFileAnswer(kTwoItems), stateAnswer(1)),
             int(PlayListResult::Ok));
    // Removed so the listing below shows whether the failing refresh writes a new copy.
    QVERIFY(QFile::remove(QStringLiteral("first.txt")));

    // These bytes are not accepted as a playlist answer, and the call reports ListUnreadable.
    QCOMPARE(m.updatePlayList(nameAnswer("second.txt"), QByteArray("\x35\xA4\x0B\x00\x00\x00", 6),
                              stateAnswer(7)),
             int(PlayListResult::ListUnreadable));
    const UsingPlayList used = usingPlayList(m);
    // The failing refresh still empties the items and takes the new name. The state answer is
    // skipped, so playing keeps the 1 from the first refresh instead of the 7 offered here, and no
    // local file is written.
    QVERIFY(used.items.isEmpty());
    QCOMPARE(used.name, QStringLiteral("second.txt"));
    QCOMPARE(used.playing, 1); // the device state was not read
    QCOMPARE(entries(mWork), QStringList());
}

void TestPlayListFiles::refreshKeepsNameOnBadNameAnswer()
{
    PlayListManager m;
    QCOMPARE(m.updatePlayList(nameAnswer("first.txt"), readFileAnswer(kTwoItems), stateAnswer(1)),
             int(PlayListResult::Ok));
    QVERIFY(QFile::remove(QStringLiteral("first.txt")));
    // These bytes are not accepted as a name answer. The refresh still succeeds, keeps the earlier
    // name "first.txt", and writes the new items under that name.
    QCOMPARE(m.updatePlayList(QByteArray("\x35\xA4\x0C\x00", 4), readFileAnswer("c.mp4,3M,2,\r\n"),
                              stateAnswer(1)),
             int(PlayListResult::Ok));
    QCOMPARE(usingPlayList(m).name, QStringLiteral("first.txt"));
    QCOMPARE(readAll(QStringLiteral("first.txt")), QByteArray("c.mp4,3M,2,\r\n"));
}

void TestPlayListFiles::refreshHostileNames_data()
{
    QTest::addColumn<QByteArray>("nameData");
    QTest::addColumn<QString>("victim");        // a file there before, to stay as it is
    QTest::addColumn<QStringList>("workAfter"); // besides "adir" and the victim

    // Rows with an empty workAfter expect no local copy, although the refresh itself still returns
    // Ok.
    QTest::newRow("empty name") << nameAnswer("") << QString() << QStringList();
    QTest::newRow("dot") << nameAnswer(".") << QString() << QStringList();
    QTest::newRow("dot dot") << nameAnswer("..") << QString() << QStringList();
    QTest::newRow("only slashes") << nameAnswer("///") << QString() << QStringList();
    QTest::newRow("trailing slash") << nameAnswer("lists/") << QString() << QStringList();
    QTest::newRow("ends in dot dot") << nameAnswer("/mnt/sd/..") << QString() << QStringList();
    // Its last part names the directory "adir" that refreshHostileNames creates; it must be
    // neither written into nor replaced.
    QTest::newRow("existing directory") << nameAnswer("/mnt/adir") << QString() << QStringList();
    QTest::newRow("climbing path keeps last part")
        << nameAnswer("../../escape.txt") << QString() << QStringList{"escape.txt"};
    QTest::newRow("zero byte cuts name")
        << nameAnswer(QByteArray("safe.txt\0/../../x", 17)) << QString() << QStringList{"safe.txt"};
    // Regression: the device's name for its playlist replaced files of the
    // user and of this program.
    QTest::newRow("shell start-up file") << nameAnswer(".bashrc") << ".bashrc" << QStringList();
    QTest::newRow("hidden file under a path")
        << nameAnswer("/mnt/sd/.profile") << ".profile" << QStringList();
    QTest::newRow("hidden file not there yet")
        << nameAnswer(".x.txt") << QString() << QStringList();
    QTest::newRow("remembered passwords")
        << nameAnswer("/mnt/sd/password.txt") << "password.txt" << QStringList();
    QTest::newRow("device log") << nameAnswer("log.txt") << "log.txt" << QStringList();
    QTest::newRow("line break and comma") << nameAnswer("x\r\ny,z") << QString() << QStringList();
    QTest::newRow("300-byte name")
        << nameAnswer(QByteArray(296, 'n') + ".txt") << QString() << QStringList();
    QTest::newRow("program named like the playlist")
        << nameAnswer("/mnt/sd/orvane") << "orvane" << QStringList();
    QTest::newRow("firmware mark")
        << nameAnswer("/mnt/sd/HV_orb.txt") << QString() << QStringList();
    // Regression: the copy was skipped for an ending in capitals.
    QTest::newRow("ending in capitals")
        << nameAnswer("/mnt/sd/LIST.TXT") << QString() << QStringList{"LIST.TXT"};
}

void TestPlayListFiles::refreshHostileNames()
{
    QFETCH(QByteArray, nameData);
    QFETCH(QString, victim);
    QFETCH(QStringList, workAfter);

    // Made in every row, so each row also checks that the directory survives empty.
    QVERIFY(QDir().mkdir(QStringLiteral("adir")));
    if (!victim.isEmpty())
        writeRaw(victim, "keep");
    // Taken after the setup, so any file written above the work directory shows up as a
    // difference.
    const QStringList rootBefore = entries(mRoot->path());

    PlayListManager m;
    QCOMPARE(m.updatePlayList(nameData, readFileAnswer(kTwoItems), stateAnswer(1)),
             int(PlayListResult::Ok));

    const UsingPlayList used = usingPlayList(m);
    QCOMPARE(used.items.size(), 2); // the refresh itself still succeeds
    QCOMPARE(used.playing, 1);

    QCOMPARE(entries(mRoot->path()), rootBefore);
    QStringList expected = workAfter;
    expected.append(QStringLiteral("adir"));
    if (!victim.isEmpty()) {
        expected.append(victim);
        QCOMPARE(readAll(victim), QByteArray("keep"));
    }
    // Sorted to match the name order entries() returns.
    expected.sort();
    QCOMPARE(entries(mWork), expected);
    QVERIFY(QFileInfo(QStringLiteral("adir")).isDir());
    QCOMPARE(entries(QStringLiteral("adir")), QStringList());
    // Every copy that is expected must hold exactly the device's two items.
    for (const QString &file : workAfter)
        QCOMPARE(readAll(file), kTwoItems);
}

void TestPlayListFiles::localCopyTarget_data()
{
    // One of none, "file 0644", "file 0755", "hard link", "link", "dangling link" or "fifo",
    // handled in that order by localCopyTarget.
    QTest::addColumn<QString>("before"); // what lies under list.txt beforehand
    QTest::addColumn<bool>("replaced");

    QTest::newRow("nothing") << "none" << true;
    QTest::newRow("file readable by all") << "file 0644" << true;
    // Regression: an executable kept its execute bit with the device's text in it.
    QTest::newRow("executable file") << "file 0755" << true;
    // The link shares its data with outside.txt, yet outside.txt must still read "keep"
    // afterwards. The copy therefore replaces the directory entry rather than writing into the
    // shared file.
    QTest::newRow("hard link to a file elsewhere") << "hard link" << true;
    // Regression: the link was followed and the file it points to rewritten.
    QTest::newRow("link to a file elsewhere") << "link" << false;
    // Expects no file to appear where the link points; rootBefore covers this.
    QTest::newRow("link to nothing yet") << "dangling link" << false;
    QTest::newRow("named pipe") << "fifo" << false;
}

// The local copy made by a refresh is always a fresh owner-only plain file:
// never written through a link, never onto something that is not a plain
// file, and never left with the permissions of what was there.
void TestPlayListFiles::localCopyTarget()
{
    QFETCH(QString, before);
    QFETCH(bool, replaced);

    // Lies in the root, one level above the work directory, so the relative link "../outside.txt"
    // made in the work directory reaches it.
    const QString outside = mRoot->filePath(QStringLiteral("outside.txt"));
    writeRaw(outside, "keep");
    const QByteArray target = QFile::encodeName(QStringLiteral("list.txt"));
    if (before.startsWith(QLatin1String("file"))) {
        writeRaw(QStringLiteral("list.txt"), "#!/bin/sh\necho old\n");
        // The old mode is set explicitly so the later check can show that 0755 does not carry over
        // to the new file.
        QVERIFY(::chmod(target.constData(), before.endsWith("755") ? 0755 : 0644) == 0);
    } else if (before == QLatin1String("hard link")) {
        QVERIFY(::link(QFile::encodeName(outside).constData(), target.constData()) == 0);
    } else if (before == QLatin1String("link")) {
        QVERIFY(QFile::link(QStringLiteral("../outside.txt"), QStringLiteral("list.txt")));
    } else if (before == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(QStringLiteral("../created.txt"), QStringLiteral("list.txt")));
    } else if (before == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(target.constData(), 0600) == 0);
    }
    // Read with lstat, so for a link this is the link's own mode. The unreplaced cases compare
    // against it.
    const mode_t modeBefore = entryMode(QStringLiteral("list.txt"));
    const QStringList rootBefore = entries(mRoot->path());

    PlayListManager m;
    DebugLines lines;
    QCOMPARE(
        m.updatePlayList(nameAnswer("/mnt/sd/list.txt"), readFileAnswer(kTwoItems), stateAnswer(1)),
        int(PlayListResult::Ok));
    QCOMPARE(usingPlayList(m).items.size(), 2);

    QCOMPARE(readAll(outside), QByteArray("keep"));
    // Also proves that the dangling link was not followed: created.txt never appears in the root.
    QCOMPARE(entries(mRoot->path()), rootBefore);
    // No temporary left behind; System lists pipes and dangling links too.
    QCOMPARE(QDir(mWork).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                   QDir::NoDotAndDotDot),
             QStringList{"list.txt"});
    const mode_t mode = entryMode(QStringLiteral("list.txt"));
    if (replaced) {
        QVERIFY(S_ISREG(mode));
        // Owner read and write only, whatever mode the earlier file had.
        QCOMPARE(int(mode & 07777), 0600);
        QCOMPARE(readAll(QStringLiteral("list.txt")), kTwoItems);
        // A successful replacement must not log the open failure that the unreplaced cases expect.
        QVERIFY(!lines.taken().contains(QStringLiteral("playlist open failed!!!!!")));
    } else {
        QCOMPARE(mode, modeBefore);
        QVERIFY(lines.taken().contains(QStringLiteral("playlist open failed!!!!!")));
    }
}

QTEST_GUILESS_MAIN(TestPlayListFiles)
#include "tst_playlistfiles.moc"
