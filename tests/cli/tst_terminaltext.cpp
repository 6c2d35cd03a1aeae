/*
 * Checks that text from devices and from imported lists reaches the terminal only as visible
 * characters. TerminalText::escaped is tested on single strings. Then the same hostile strings are
 * placed into each field that the plain result lines, inventory lines and journal lines print, and
 * each printed line must show the escaped form and contain no control character. Separate tests
 * pin down the status playlist line and how log line breaks are kept.
 */
#include "devicerecord.h"
#include "fleettext.h"
#include "journalentry.h"
#include "resultprinter.h"
#include "terminaltext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// True when a terminal would act on a character of `text` instead of
// showing it.
bool holdsControl(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Covers C0 controls below 0x20, and DEL together with the C1 range 0x7F to 0x9F. The bidi
        // characters are whatever TerminalText::isBidiControl reports.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || TerminalText::isBidiControl(c))
            return true;
    }
    return false;
}

// One device's result as a worker sends it, with `text` wherever the
// device's own words go for `command`.
QJsonObject resultWith(const QString &command, const QString &text)
{
    // A successful result from one device. The branch for the command puts the text into every
    // field of that command's output that holds the device's own words.
    QJsonObject r{{"device", "192.168.2.1"}, {"command", command}, {"ok", true}, {"error", ""}};
    if (command == "videos") {
        r.insert("videos", QJsonArray{QJsonObject{{"name", text}, {"size", text}}});
    } else if (command == "playlists") {
        r.insert("playlists", QJsonArray{text, "other.txt"});
        r.insert("in_use", text);
    } else if (command == "show") {
        r.insert("playlist", "lobby.txt");
        r.insert("items", QJsonArray{QJsonObject{{"name", text}, {"size", text}, {"cycles", 2}}});
    } else if (command == "status") {
        r.insert("status",
                 QJsonObject{{"versions",
                              QJsonObject{{"core", text}, {"base_board", text}, {"fpga", text}}},
                             {"clock", QJsonObject{{"on", true}, {"start", text}, {"stop", text}}},
                             {"player", "playing"},
                             {"playlist", text},
                             {"playing_index", 1}});
    } else if (command == "log") {
        // Lines end in CRLF, so the hostile text sits between ordinary log lines.
        r.insert("log", "first line\r\n" + text + "\r\nlast line\r\n");
    }
    return r;
}

struct Hostile
{
    const char *name;
    QString text;
    QString shown; // as the terminal must show it
};

// What a device (or a list the user imported) may slip into a name.
QList<Hostile> hostileTexts()
{
    return {
        {"clear screen", "x\x1b[2Jy.mp4", "x\\x1b[2Jy.mp4"},
        {"clipboard", "\x1b]52;c;cm0gLXJm\x07.txt", "\\x1b]52;c;cm0gLXJm\\a.txt"},
        {"link", "\x1b]8;;http://e.test\x1b\\a\x1b]8;;\x1b\\",
         "\\x1b]8;;http://e.test\\x1b\\\\a\\x1b]8;;\\x1b\\\\"},
        {"carriage return", "evil\r192.168.2.1 OK", "evil\\r192.168.2.1 OK"},
        {"C1 CSI", QString(QChar(0x9b)) + "2J", "\\x9b2J"},
        {"bidi override", QString(QChar(0x202e)) + "4pm.txt", "\\u202e4pm.txt"},
    };
}

// The plain line `inventory list` or `journal` prints with `text` in the
// field `field`.
QString fleetLineWith(const QString &field, const QString &text)
{
    if (field.startsWith("inventory")) {
        // A complete record with one tag, so each case changes just one field and the others print
        // as usual.
        DeviceRecord r{"192.168.2.1", "net", "57M_4G", "ORV_1", {{"site", "hall"}}, "lobby"};
        if (field == "inventory name")
            r.name = text;
        else if (field == "inventory tag")
            r.tags.insert("floor", text);
        else if (field == "inventory note")
            r.note = text;
        return FleetText::recordLine(r);
    }
    JournalEntry e;
    // A fixed time keeps the journal line from depending on the clock.
    e.time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    e.user = "ana";
    e.program = JournalEntry::kCli;
    e.device = "192.168.2.1";
    e.name = "ORV_1";
    e.command = "use";
    e.result = JournalEntry::kFailed;
    e.before = {{"in_use", "a.txt"}};
    e.after = {{"in_use", "b.txt"}};
    e.reason = "the device refused";
    if (field == "journal name")
        e.name = text;
    else if (field == "journal diff")
        e.after = {{"in_use", text}};
    else if (field == "journal reason")
        e.reason = text;
    // The entry is marked failed with a reason, so the reason field appears in the printed line.
    return FleetText::journalLine(e);
}

} // namespace

// Device text reaches the terminal only as text: the plain output of every
// command that prints what a device sent shows its control characters
// escaped, and --json keeps them exactly.
class TestTerminalText : public QObject
{
    Q_OBJECT

private slots:
    void escaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "lobby.txt"
                               << "lobby.txt";
        QTest::newRow("non-ASCII letters")
            << QString::fromUtf8("caf\u00e9 \u4e2d") << QString::fromUtf8("caf\u00e9 \u4e2d");
        QTest::newRow("clear screen") << "\x1b[2J"
                                      << "\\x1b[2J";
        QTest::newRow("clipboard") << "\x1b]52;c;aGk=\x07"
                                   << "\\x1b]52;c;aGk=\\a";
        QTest::newRow("link") << "\x1b]8;;http://x\x1b\\a"
                              << "\\x1b]8;;http://x\\x1b\\\\a";
        QTest::newRow("carriage return") << "ok\rFAILED"
                                         << "ok\\rFAILED";
        // Line breaks and tabs are escaped too, so a single value can never break or shift a
        // printed line.
        QTest::newRow("line break") << "a\nb"
                                    << "a\\nb";
        QTest::newRow("tab") << "a\tb"
                             << "a\\tb";
        QTest::newRow("NUL and 0x1f") << QString(QChar(0)) + QChar(0x1f) << "\\x00\\x1f";
        QTest::newRow("DEL") << "a\x7f"
                             << "a\\x7f";
        // The C1 CSI character is escaped by itself, because some terminals treat it like ESC
        // followed by "[".
        QTest::newRow("C1 CSI") << QString(QChar(0x9b)) + "2J"
                                << "\\x9b2J";
        QTest::newRow("C1 NEL") << QString(QChar(0x85)) << "\\x85";
        QTest::newRow("right-to-left override") << QString(QChar(0x202e)) + "txt.exe"
                                                << "\\u202etxt.exe";
        QTest::newRow("isolates") << QString(QChar(0x2066)) + QChar(0x2069) << "\\u2066\\u2069";
        QTest::newRow("marks") << QString(QChar(0x200e)) + QChar(0x200f) + QChar(0x061c)
                               << "\\u200e\\u200f\\u061c";
        // A backslash that is already in the text is doubled, so an escape written by the device
        // cannot be confused with one added by escaping.
        QTest::newRow("backslash") << "a\\x1b"
                                   << "a\\\\x1b";
    }

    void escaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QString out = TerminalText::escaped(text);
        QCOMPARE(out, shown);
        // Besides matching the exact form, the output is checked for any character a terminal
        // would act on.
        QVERIFY(!holdsControl(out));
    }

    // Every plain line that shows what a device reported, or what an
    // imported list held: the commands' results and the lines of
    // `inventory list` and `journal`.
    void hostileTextInPlainOutput_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Each of the 11 places is paired with each of the 6 hostile texts, giving 66 rows with
        // names such as "videos, clear screen".
        for (const char *place :
             {"videos", "playlists", "show", "status", "log", "inventory name", "inventory tag",
              "inventory note", "journal name", "journal diff", "journal reason"}) {
            for (const Hostile &h : hostileTexts())
                QTest::addRow("%s, %s", place, h.name) << place << h.text << h.shown;
        }
    }

    void hostileTextInPlainOutput()
    {
        QFETCH(QString, place);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // Inventory and journal places print through the fleet text functions, and all other
        // places print through the result printer, joined into one block.
        const bool fleetLine = place.startsWith("inventory") || place.startsWith("journal");
        const QString out = fleetLine
                                ? fleetLineWith(place, text)
                                : ResultPrinter::plainLines(resultWith(place, text)).join('\n');
        QVERIFY2(out.contains(shown), qPrintable(out));
        // The whole block is split on line breaks because only real line breaks may separate
        // lines, and no piece may hold a control character.
        for (const QString &line : out.split('\n'))
            QVERIFY2(!holdsControl(line), qPrintable(line));
    }

    void statusPlaylistLine_data()
    {
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("line");
        QTest::newRow("none in use") << "" << 0 << "playlist     none";
        QTest::newRow("in use") << "lobby.txt" << 3 << "playlist     lobby.txt (item 3)";
        // The name contains "%1" and "%2" so the test fails if the name is ever used as a
        // QString::arg format and its placeholders are filled.
        QTest::newRow("placeholders in the name")
            << "%1%2.txt" << 1 << "playlist     %1%2.txt (item 1)";
    }

    void statusPlaylistLine()
    {
        QFETCH(QString, playlist);
        QFETCH(int, index);
        QFETCH(QString, line);
        // Starts from a full status result and replaces only the playlist and its playing index.
        QJsonObject r = resultWith("status", "x");
        QJsonObject status = r.value("status").toObject();
        status.insert("playlist", playlist);
        status.insert("playing_index", index);
        r.insert("status", status);
        const QStringList lines = ResultPrinter::plainLines(r);
        QVERIFY2(lines.contains(line), qPrintable(lines.join('\n')));
    }

    // The log keeps its own lines; only a lone CR is shown.
    void logLinesStayLines()
    {
        QJsonObject r = resultWith("log", "");
        r.insert("log", "one\r\ntwo\rthree\r\n\r\nfour\r\n");
        // CRLF ends lines and the final CRLF is dropped, while the empty line stays. The lone CR
        // inside "two\rthree" is shown as "\r". The whole log comes back as one entry that holds
        // real line breaks.
        QCOMPARE(ResultPrinter::plainLines(r), QStringList{"one\ntwo\\rthree\n\nfour"});
    }
};

// No application object is created. These tests call only string and JSON functions.
QTEST_APPLESS_MAIN(TestTerminalText)
#include "tst_terminaltext.moc"
