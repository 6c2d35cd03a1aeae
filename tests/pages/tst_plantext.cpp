/*
 * Tests the conversion of a command's JSON plan or result into readable text. Each data row parses
 * one JSON object and compares both PlanText::lines and PlanText::summary with the expected
 * strings. A separate test checks that text a display sent is passed through exactly as it came.
 */
#include "plantext.h"

#include <QJsonDocument>
#include <QtTest>

// A display's plan or result, as orvane-cli prints it, in lines a person
// reads beside the display in the action panel.
class TestPlanText : public QObject
{
    Q_OBJECT

private slots:
    // In the expected values, a playlist's items appear as lines indented by two spaces, showing
    // the name and "× cycles". The summary joins only the unindented lines with "; " and leaves
    // the item lines out.
    void linesOfEachCommand_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("summary");

        // The size 120000 bytes shows as 117 KB (120000 / 1024 ≈ 117.2). A playlist whose "before"
        // is null reads as a new playlist. The item's size is a string here, and only name and
        // cycles are expected to show.
        QTest::newRow("deploy plan: new list, one file")
            << QByteArray(R"({"changed":true,"check":true,"command":"deploy","ok":true,
                "plan":{"files":[{"action":"send","bytes":120000,"file":"/tmp/promo.bin",
                "sent_as":"promo.bin"}],"in_use":{"after":"fresh.txt","before":"evening.txt"},
                "playlist":{"after":[{"cycles":1,"name":"promo.bin","size":"120000"}],
                "before":null,"name":"fresh.txt"}}})")
            << QStringList{"send promo.bin (117 KB)", "new playlist fresh.txt, 1 item",
                           "  promo.bin × 1", "playlist in use: evening.txt → fresh.txt"}
            << "send promo.bin (117 KB); new playlist fresh.txt, 1 item; playlist in use: "
               "evening.txt → fresh.txt";
        // A "keep" action and a playlist or list in use that is the same before and after each
        // read as staying. Nothing is sent or changed.
        QTest::newRow("deploy plan: all there already")
            << QByteArray(R"({"changed":false,"check":true,"command":"deploy","ok":true,
                "plan":{"files":[{"action":"keep","bytes":5000000,"sent_as":"a.mp4"}],
                "in_use":{"after":"x.txt","before":"x.txt"},
                "playlist":{"after":[{"cycles":2,"name":"a.mp4"}],
                "before":[{"cycles":2,"name":"a.mp4"}],"name":"x.txt"}}})")
            << QStringList{"a.mp4 is there already, not sent", "playlist x.txt stays as it is",
                           "  a.mp4 × 2", "playlist in use stays x.txt"}
            << "a.mp4 is there already, not sent; playlist x.txt stays as it is; playlist in "
               "use stays x.txt";
        // With a top-level "files" array, the lines follow each file's result rather than the
        // plan's action. 3145728 bytes is 3 × 1048576, shown with one decimal as 3.0 MB, while KB
        // values are whole numbers. "skipped" reads the same as the plan's "keep".
        QTest::newRow("deploy result: the files as sent")
            << QByteArray(R"({"changed":true,"command":"deploy","ok":true,
                "files":[{"bytes":3145728,"result":"sent","sent_as":"big.mp4"},
                         {"bytes":10,"result":"skipped","sent_as":"small.mp4"}],
                "plan":{"files":[{"action":"send","bytes":3145728,"sent_as":"big.mp4"},
                                 {"action":"keep","bytes":10,"sent_as":"small.mp4"}]}})")
            << QStringList{"sent big.mp4 (3.0 MB)", "small.mp4 is there already, not sent"}
            << "sent big.mp4 (3.0 MB); small.mp4 is there already, not sent";
        // A playlist that exists and changes gives item counts before and after, followed by the
        // items of the "after" list. Only the first line goes into the summary.
        QTest::newRow("deploy plan: a list that changes")
            << QByteArray(R"({"changed":true,"check":true,"command":"deploy","ok":true,
                "plan":{"playlist":{"after":[{"cycles":1,"name":"a.mp4"},{"cycles":3,"name":"b.mp4"}],
                "before":[{"cycles":1,"name":"a.mp4"}],"name":"x.txt"}}})")
            << QStringList{"playlist x.txt: 1 item → 2 items", "  a.mp4 × 1", "  b.mp4 × 3"}
            << "playlist x.txt: 1 item → 2 items";
        // Here "in_use" before and after are objects holding an "in_use" key, not the plain
        // strings of the deploy rows. Both forms are expected to read the same way.
        QTest::newRow("use") << QByteArray(
                                    R"({"changed":true,"check":true,"command":"use","ok":true,
                "plan":{"in_use":{"after":{"in_use":"morning.txt"},
                "before":{"in_use":"evening.txt"}}}})")
                             << QStringList{"playlist in use: evening.txt → morning.txt"}
                             << "playlist in use: evening.txt → morning.txt";
        // An empty name before the change is shown as "none".
        QTest::newRow("use, none in use before")
            << QByteArray(R"({"changed":true,"check":true,"command":"use","ok":true,
                "plan":{"in_use":{"after":{"in_use":"morning.txt"},"before":{"in_use":""}}}})")
            << QStringList{"playlist in use: none → morning.txt"}
            << "playlist in use: none → morning.txt";
        // Boolean values are expected as on and off.
        QTest::newRow("output") << QByteArray(
                                       R"({"changed":true,"check":true,"command":"output","ok":true,
                "plan":{"output":{"after":{"output":false},"before":{"output":true}}}})")
                                << QStringList{"output: on → off"} << "output: on → off";
        // A setting with the same value before and after reads as staying.
        QTest::newRow("brightness already so")
            << QByteArray(R"({"changed":false,"check":true,"command":"set","ok":true,
                "plan":{"settings":{"after":{"brightness":12},"before":{"brightness":12}}}})")
            << QStringList{"brightness stays 12"} << "brightness stays 12";
        // A clock that is on shows its start and stop times. One that is off shows only "off".
        QTest::newRow("clock") << QByteArray(
                                      R"({"changed":true,"check":true,"command":"set","ok":true,
                "plan":{"settings":{"after":{"clock":{"on":true,"start":"08:00:00",
                "stop":"20:00:00"}},"before":{"clock":{"on":false}}}}})")
                               << QStringList{"clock: off → on 08:00:00 to 20:00:00"}
                               << "clock: off → on 08:00:00 to 20:00:00";
        // Below 1024 bytes the size stays in bytes (1000 bytes), and a firmware send adds that the
        // display restarts.
        QTest::newRow("firmware")
            << QByteArray(R"({"changed":true,"check":true,"command":"firmware","ok":true,
                "plan":{"files":[{"action":"send","bytes":1000,"sent_as":"HV_orb"}]}})")
            << QStringList{"send the update HV_orb (1000 bytes); the display restarts"}
            << "send the update HV_orb (1000 bytes); the display restarts";
        // With no plan, the change is read from "diff".
        QTest::newRow("revert: no plan, the change")
            << QByteArray(R"({"changed":true,"command":"revert","ok":true,
                "diff":{"after":{"in_use":"evening.txt"},"before":{"in_use":"morning.txt"}}})")
            << QStringList{"playlist in use: morning.txt → evening.txt"}
            << "playlist in use: morning.txt → evening.txt";
        // Here bytes arrive as the string "2048", which gives 2 KB.
        QTest::newRow("delete a video")
            << QByteArray(R"({"changed":true,"check":true,"command":"delete-video","ok":true,
                "plan":{"delete":"old.mp4","bytes":"2048"}})")
            << QStringList{"delete old.mp4 (2 KB)"} << "delete old.mp4 (2 KB)";
        // A failed file shows its own error once; the top-level "error" is not repeated as a
        // separate line.
        QTest::newRow("a file that failed")
            << QByteArray(R"({"changed":true,"command":"upload","ok":false,
                "error":"the device refused a.mp4",
                "files":[{"bytes":10,"result":"failed","sent_as":"a.mp4",
                "error":"the device refused a.mp4"}]})")
            << QStringList{"a.mp4 not sent: the device refused a.mp4"}
            << "a.mp4 not sent: the device refused a.mp4";
        // With no plan, no diff and no files, there are no lines, and the summary says there is
        // nothing to change.
        QTest::newRow("nothing in it, nothing changed")
            << QByteArray(R"({"changed":false,"check":true,"command":"use","ok":true})")
            << QStringList() << "nothing to change";
    }
    void linesOfEachCommand()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, lines);
        QFETCH(QString, summary);
        // The error is zero-initialised and checked first, so malformed test JSON fails on the
        // parse rather than as an empty object whose lines merely differ.
        QJsonParseError error{};
        const QJsonObject result = QJsonDocument::fromJson(json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(PlanText::lines(result), lines);
        QCOMPARE(PlanText::summary(result), summary);
    }

    // A name a display sent is put in as it came: never read as markup or
    // cut at a separator.
    void deviceTextAsItCame()
    {
        // The name holds markup and "; ", the separator the summary uses. The expected line keeps
        // both unchanged.
        const QJsonObject result =
            QJsonDocument::fromJson(R"({"changed":true,"check":true,"command":"use","ok":true,
                "plan":{"in_use":{"after":{"in_use":"<b>x</b>; y"},"before":{"in_use":"a"}}}})")
                .object();
        QCOMPARE(PlanText::lines(result), QStringList{"playlist in use: a → <b>x</b>; y"});
    }
};

// No widgets are needed, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestPlanText)
#include "tst_plantext.moc"
