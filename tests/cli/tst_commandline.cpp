/*
 * Calls the command-line parser and the address normalizer directly, with no process and no
 * device. The tests cover how device addresses are compared, which files a deploy refuses, how the
 * help text is laid out, and how a worker's standard error output is trimmed. A temporary
 * directory holds the real files that the deploy arguments need, because parsing checks that those
 * files exist.
 */
#include "commandline.h"
#include "workererrors.h"

#include <QTemporaryDir>
#include <QtTest>

// What orvane-cli makes of its command line before anything is sent.
class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;

    // Writes four bytes to a file with the given name in the temporary directory. It returns the
    // file's path, or an empty string if the open or the write fails, and callers check for the
    // empty string before parsing.
    QString file(const QString &name)
    {
        const QString path = mDir.filePath(name);
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write("data") == 4 ? path : QString();
    }

private slots:
    void normalAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normal");
        QTest::newRow("IPv4") << "192.168.2.1"
                              << "192.168.2.1";
        // IPv4 addresses mapped into IPv6 are expected to become the plain dotted IPv4 form,
        // whatever the case of the hex digits and whether or not the zeros are written out.
        QTest::newRow("IPv4 mapped into IPv6") << "::ffff:192.168.2.1"
                                               << "192.168.2.1";
        QTest::newRow("mapped, in capitals") << "::FFFF:192.168.2.1"
                                             << "192.168.2.1";
        QTest::newRow("mapped, written out") << "0:0:0:0:0:ffff:c0a8:0201"
                                             << "192.168.2.1";
        QTest::newRow("IPv6 written out") << "FE80:0:0:0:0:0:0:1"
                                          << "fe80::1";
        // Only mapped addresses are turned into IPv4. The loopback address stays in IPv6 form even
        // though its final group is small.
        QTest::newRow("IPv6 loopback stays IPv6") << "::1"
                                                  << "::1";
        // Text that is not an address normalizes to an empty string, and the parser reports that
        // as an error.
        QTest::newRow("no address") << "my tv"
                                    << "";
    }

    void normalAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, normal);
        QCOMPARE(CommandLine::normalAddress(text), normal);
    }

    // One device under two spellings is one device.
    void devicesServedOnce()
    {
        CliRequest r;
        QString message;
        QCOMPARE(CommandLine::parse({"orvane-cli", "status", "--device", "192.168.2.1", "--device",
                                     "::ffff:192.168.2.1", "--device", "0:0:0:0:0:ffff:c0a8:201",
                                     "--device", "192.168.0.1"},
                                    r, message),
                 CommandLine::Outcome::Run);
        // Three spellings of the first address collapse into one entry, and devices keep the order
        // in which they first appeared.
        QCOMPARE(r.devices, (QStringList{"192.168.2.1", "192.168.0.1"}));
    }

    void textFileIsNoContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("notes.txt") << "notes.txt" << true;
        QTest::newRow("NOTES.TXT") << "NOTES.TXT" << true;
        QTest::newRow("mixed case") << "lobby.Txt" << true;
        QTest::newRow("a video") << "clip.mp4" << false;
        // Only the last suffix counts, compared without regard to case. "notes.txt.mp4" passes,
        // while "lobby.Txt" is refused.
        QTest::newRow("txt inside the name") << "notes.txt.mp4" << false;
    }

    void textFileIsNoContent()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        const QString path = file(name);
        QVERIFY(!path.isEmpty());
        CliRequest r;
        QString message;
        const CommandLine::Outcome outcome = CommandLine::parse(
            {"orvane-cli", "deploy", "lobby", path + ":2", "--device", "192.168.2.1"}, r, message);
        // The file path has ":2" appended as its cycle count, so a file that is not refused parses
        // into a runnable request.
        QCOMPARE(outcome, refused ? CommandLine::Outcome::UsageError : CommandLine::Outcome::Run);
        if (refused)
            QVERIFY2(message.contains("playlist on the device"), qPrintable(message));
    }

    void helpPointsAtTheCommands()
    {
        CliRequest r;
        QString text;
        QCOMPARE(CommandLine::parse({"orvane-cli", "--help"}, r, text), CommandLine::Outcome::Help);
        const int commands = text.indexOf("Commands:");
        const int pointer = text.indexOf("What to do (above).");
        // The pointer line must come after the "Commands:" heading, and a missing heading fails
        // because indexOf returns -1.
        QVERIFY2(commands >= 0 && pointer > commands, qPrintable(text));
    }

    // A worker's standard error is kept to its last lines, however long.
    void workerErrorsKeepTheLastLines()
    {
        WorkerErrors errors;
        for (int i = 0; i < 100; ++i)
            errors.add(QByteArray("line ") + QByteArray::number(i) + '\n');
        // A chunk with no line ending counts as the final line, and its 5000 bytes are longer than
        // one kept line may be.
        errors.add(QByteArray(5000, 'x'));
        const QStringList lines = errors.lastLines();
        QCOMPARE(lines.size(), WorkerErrors::kMaxLines);
        QCOMPARE(lines.first(), QStringLiteral("line 81"));
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("line 99"));
        // The long final line is cut to exactly kMaxLineBytes and is not dropped.
        QCOMPARE(lines.last().size(), WorkerErrors::kMaxLineBytes);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
