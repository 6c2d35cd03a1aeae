/*
 * Tests that MainController refuses playlist file names which would create or overwrite dot files
 * or the program's own files, both when saving an edited list and when a refresh would leave a
 * local copy. initTestCase connects the singleton controller once to two fake devices. Port 8000
 * answers control frames through answer(), and port 8002 acknowledges uploads, which uploads()
 * parses back. init empties the working directory before each row. Each row then plants a victim
 * file holding "keep" and checks that it is unchanged and that no other entry appears. mUsingName
 * is shared with the device thread and guarded by mMutex.
 */
#include "connectresult.h"
#include "controllerresult.h"
#include "fakedevice.h"
#include "instructionnum.h"
#include "maincontroller.h"
#include "netnsguard.h"
#include "playlistresult.h"
#include "transferpeer.h"
#include "workingdir.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QtTest>

// Playlist files the controller writes under names that come from the
// device or the page: saving an edited list and the local copy a refresh
// leaves. Names that could replace a dot file or one of this program's own
// files are refused, and nothing is uploaded.
class TestMainControllerNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void saveUnderRefusedName_data();
    void saveUnderRefusedName();
    void refreshWithRefusedName_data();
    void refreshWithRefusedName();

private:
    QList<Chunk> answer(const QByteArray &frame);
    QByteArray usingName() const;
    QStringList workEntries() const;
    QList<TransferPeer::Transfer> uploads() const;

    FakeDevice mDevice{QStringLiteral("192.168.2.1"), 8000};
    FakeDevice mFilePort{QStringLiteral("192.168.2.1"), 8002};
    // Guards mUsingName, which answer() reads on the device thread while refreshWithRefusedName
    // writes it on the test thread.
    mutable QMutex mMutex; // the device answers on its own thread
    QByteArray mUsingName = "one.txt";
    WorkingDir mWork;
    MainController *mController = nullptr;
};

QList<Chunk> TestMainControllerNames::answer(const QByteArray &frame)
{
    // A frame of three bytes or fewer gets code 0, so it falls through to the bare three-byte head
    // answer.
    const quint8 code = frame.size() > 3 ? quint8(frame.at(3)) : 0;
    QByteArray out("\x35\xA4", 2);
    out.append(char(code));
    if (code == GetUsingPlayList) {
        // The name is read under the mutex at answer time, so a name set by a refresh row is what
        // that row's refresh receives.
        out += QByteArray(2, '\0') + usingName();
    } else if (code == ReadFile) {
        // Two lines in the name,size,number, form, which is why a refresh reports exactly two
        // items.
        out += QByteArray(4, '\0') + "a.mp4,1M,1,\r\nb.mp4,2M,3,\r\n";
    } else if (code == GetDeviceState) {
        // The state answer does not extend the head; it replaces it with a 61-byte record.
        out = QByteArray(61, '\0');
        out[0] = '\x35';
        out[1] = '\xA4';
        out[2] = '\x0A';
    }
    return {{0, out, false}};
}

QByteArray TestMainControllerNames::usingName() const
{
    QMutexLocker lock(&mMutex);
    return mUsingName;
}

QStringList TestMainControllerNames::workEntries() const
{
    // Hidden is needed for dot files such as .bashrc to be listed at all, and sorting by name
    // keeps before/after comparisons independent of directory order.
    return QDir(mWork.path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QList<TransferPeer::Transfer> TestMainControllerNames::uploads() const
{
    bool wellFormed = false;
    const QList<TransferPeer::Transfer> files =
        TransferPeer::parse(mFilePort.received(), &wellFormed);
    // A stream that does not parse completely counts as no uploads, so a QTRY on the count keeps
    // waiting instead of passing on a half-received file.
    return wellFormed ? files : QList<TransferPeer::Transfer>();
}

void TestMainControllerNames::initTestCase()
{
    // Victims are created by relative name and then listed under mWork.path(), so the cases rely
    // on the current directory being this working directory.
    QVERIFY(mWork.isValid());

    mDevice.setControlResponder([this](const QByteArray &frame) { return answer(frame); });
    QVERIFY(mDevice.listen());
    mFilePort.setHandler(TransferPeer::acking('\x01'));
    QVERIFY(mFilePort.listen());

    mController = MainController::getInstance();
    QSignalSpy end(mController, &MainController::connectToDeviceEnd);
    mController->connectToDeviceInNormalMode(QStringLiteral("63M"));
    QVERIFY(end.wait(10000));
    QCOMPARE(end.at(0).at(0).toInt(), int(ConnectResult::Connected));
}

void TestMainControllerNames::init()
{
    // Each case starts from an empty working directory.
    for (const QString &entry : workEntries())
        QVERIFY(QFile::remove(mWork.filePath(entry)));
}

void TestMainControllerNames::saveUnderRefusedName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("victim"); // a file in the working directory before

    // An empty name is expected to give NoFileName; every other row expects NotWritten.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    // Regression: these were written and uploaded.
    QTest::newRow("shell start-up file") << ".bashrc"
                                         << ".bashrc";
    // The victim is the top-level .bashrc, and the entry check also shows that no "sub" directory
    // was created.
    QTest::newRow("hidden file in a subdirectory") << "sub/.bashrc"
                                                   << ".bashrc";
    QTest::newRow("remembered passwords") << "password.txt"
                                          << "password.txt";
    QTest::newRow("device log") << "log.txt"
                                << "log.txt";
    QTest::newRow("line break and comma") << "x\r\ny,z"
                                          << "";
    // 296 characters plus ".txt" make a name of 300.
    QTest::newRow("300-byte name") << QString(296, QLatin1Char('n')) + ".txt"
                                   << "";
}

// A refused save writes and sends nothing; the next good save shows that
// nothing was queued before it.
void TestMainControllerNames::saveUnderRefusedName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, victim);

    if (!victim.isEmpty()) {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("keep"), qint64(4));
    }
    const QStringList before = workEntries();
    // Counted before the refused save so that the good save below must add exactly one upload.
    const int uploadsBefore = uploads().size();

    QSignalSpy started(mController, &MainController::startSendFiles);
    const QList<PlayListItem> items{{2, QStringLiteral("a.mp4"), QStringLiteral("1M")}};
    QCOMPARE(mController->savePlayListFile(fileName, items),
             int(fileName.isEmpty() ? PlayListResult::NoFileName : PlayListResult::NotWritten));
    QCOMPARE(started.count(), 0);
    QCOMPARE(workEntries(), before);
    if (!victim.isEmpty()) {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
    }

    // A good save right after shows that the refused one left nothing queued: one start signal and
    // one new upload, and that upload is the good file.
    QCOMPARE(mController->savePlayListFile(QStringLiteral("good.txt"), items),
             int(ControllerResult::Ok));
    QCOMPARE(started.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(uploads().size(), uploadsBefore + 1, 10000);
    QCOMPARE(uploads().last().name, QByteArray("good.txt"));
    // The item {2, "a.mp4", "1M"} is written as name, size, then number: "a.mp4,1M,2,\r\n".
    QCOMPARE(uploads().last().content, QByteArray("a.mp4,1M,2,\r\n"));
}

void TestMainControllerNames::refreshWithRefusedName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("victim");

    QTest::newRow("shell start-up file") << QByteArray(".bashrc") << ".bashrc";
    QTest::newRow("hidden file under a path") << QByteArray("/mnt/sd/.profile") << ".profile";
    QTest::newRow("remembered passwords") << QByteArray("/mnt/sd/password.txt") << "password.txt";
    QTest::newRow("device log") << QByteArray("log.txt") << "log.txt";
}

// The playlist in use is still read and shown; only its local copy is not
// made.
void TestMainControllerNames::refreshWithRefusedName()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, victim);

    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("keep"), qint64(4));
    }
    {
        QMutexLocker lock(&mMutex);
        // The next GetUsingPlayList answer carries this name, including any path.
        mUsingName = name;
    }
    QCOMPARE(mController->refreshPlayList(), int(ControllerResult::Ok));

    QString usingName;
    QList<PlayListItem> items;
    int playing = -1;
    mController->getUsingPlayList(usingName, items, playing);
    // The name is shown exactly as received, path included, even though no local copy is made
    // under it.
    QCOMPARE(usingName, QString::fromUtf8(name));
    QCOMPARE(items.size(), 2);
    // The victim is the only entry, so the refresh wrote no copy under the full name or under its
    // last component.
    QCOMPARE(workEntries(), QStringList{victim});
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep"));
}

ORVANE_NETWORK_TEST_MAIN(TestMainControllerNames)
#include "tst_maincontroller_names.moc"
