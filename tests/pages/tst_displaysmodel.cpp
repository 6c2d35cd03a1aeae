/*
 * Tests the Displays page's table model and its filter proxy without any device. Inventory rows
 * are loaded with setEntries, then applyPoll feeds poll outcomes with their start times. Each test
 * checks the resulting reach, transition, name, free-space cell or tags. DisplaysFilter is tested
 * on the same model for tag chips, text search and sorting by free bytes. FleetJob's argument list
 * and result parsing, AddDisplaysDialog's model extraction and DesktopNotifier's escaping are
 * tested as plain static functions.
 */
#include "adddisplaysdialog.h"
#include "desktopnotifier.h"
#include "displaysfilter.h"
#include "displaysmodel.h"
#include "fleetjob.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// The Displays page's table, filters and action arguments, without devices.
class TestDisplaysModel : public QObject
{
    Q_OBJECT

private:
    // Builds an inventory entry in net mode for model 63K. Name and tags default to empty, so most
    // tests give only an address.
    static DisplayEntry entry(const QString &address, const QStringList &tags = {},
                              const QString &name = QString())
    {
        DisplayEntry e;
        e.address = address;
        e.mode = QStringLiteral("net");
        e.model = QStringLiteral("63K");
        e.name = name;
        e.tags = tags;
        return e;
    }

    // A status that reports playing. The default free space, 1 << 33, is 8 GiB, the same value the
    // "far above" row expects not to be marked low.
    static DisplayStatus status(const QString &playList, qint64 freeBytes = 1LL << 33)
    {
        DisplayStatus s;
        s.playList = playList;
        s.player = QStringLiteral("playing");
        s.freeBytes = freeBytes;
        return s;
    }

private slots:
    // Each row: the poll results in order ('+' answered, '-' failed), the
    // state after them, and the notifications they caused.
    void reachFollowsPolls_data()
    {
        QTest::addColumn<QString>("polls");
        QTest::addColumn<int>("reach");
        QTest::addColumn<QString>("told");

        // Reach is compared as an int so that the expected value fits a QFETCH column.
        const int online = int(DisplayRow::Reach::Online);
        const int offline = int(DisplayRow::Reach::Offline);
        const int unknown = int(DisplayRow::Reach::Unknown);
        // One answer, then one failure, still shows Online. The rows together show that two
        // failures in a row mark a display Offline. They also show that WentOffline and CameBack
        // are reported only for a display that has answered before.
        QTest::newRow("one failure is not offline") << "+-" << online << "";
        QTest::newRow("two in a row are") << "+--" << offline << "O";
        QTest::newRow("failures apart are not") << "+-+-+-" << online << "";
        QTest::newRow("told once, however long") << "+-----" << offline << "O";
        QTest::newRow("back at the first answer") << "+--+" << online << "OB";
        // Tracing "+--+--+": the second and third polls give O, the fourth gives B, the sixth
        // gives O again and the last gives B, so the result is "OBOB".
        QTest::newRow("again and back again") << "+--+--+" << online << "OBOB";
        // A display that never answered goes Offline without a notification, and its first answer
        // brings no CameBack either.
        QTest::newRow("never seen: offline, untold") << "---" << offline << "";
        QTest::newRow("never seen, then up: untold") << "--+" << online << "";
        // With no polls at all the row stays Unknown.
        QTest::newRow("never polled") << "" << unknown << "";
    }
    void reachFollowsPolls()
    {
        QFETCH(QString, polls);
        QFETCH(int, reach);
        QFETCH(QString, told);

        DisplaysModel model;
        model.setEntries({entry("10.1.0.1")});
        // Each poll is stamped 30 s after the one before, so no result is older than the last one
        // applied, and none is dropped as stale.
        QDateTime at = QDateTime::currentDateTime();
        QString seen;
        for (const QChar c : polls) {
            at = at.addSecs(30);
            // The arguments are the address, the poll's start time, whether it answered, the
            // status, the device's reported name and the error text.
            const DisplaysModel::Transition t = model.applyPoll(
                "10.1.0.1", at, c == '+', status("a.txt"), QString(), "no answer within 5 s");
            // Only WentOffline and CameBack are recorded; any other transition adds nothing to
            // `seen`.
            if (t == DisplaysModel::Transition::WentOffline)
                seen += 'O';
            else if (t == DisplaysModel::Transition::CameBack)
                seen += 'B';
        }
        QCOMPARE(int(model.row("10.1.0.1")->reach), reach);
        QCOMPARE(seen, told);
    }

    // A poll that started before the result already shown must not
    // overwrite it: an old success never shows an offline display online.
    void stalePollIsDropped()
    {
        DisplaysModel model;
        model.setEntries({entry("10.1.0.1")});
        const QDateTime t0 = QDateTime::currentDateTime();
        // An answer at t0, then failures at +60 s and +90 s, leave the row Offline.
        model.applyPoll("10.1.0.1", t0, true, status("old.txt"), QString(), QString());
        model.applyPoll("10.1.0.1", t0.addSecs(60), false, {}, QString(), "refused");
        model.applyPoll("10.1.0.1", t0.addSecs(90), false, {}, QString(), "refused");
        QCOMPARE(model.row("10.1.0.1")->reach, DisplayRow::Reach::Offline);

        // This success started at +30 s, earlier than the failures already applied. It therefore
        // returns None and changes neither the reach nor the shown playlist.
        const auto t = model.applyPoll("10.1.0.1", t0.addSecs(30), true, status("stale.txt"),
                                       QString(), QString());
        QCOMPARE(t, DisplaysModel::Transition::None);
        QCOMPARE(model.row("10.1.0.1")->reach, DisplayRow::Reach::Offline);
        QCOMPARE(model.row("10.1.0.1")->status.playList, QString("old.txt"));
    }

    void reloadKeepsPolledState()
    {
        DisplaysModel model;
        model.setEntries({entry("10.1.0.1"), entry("10.1.0.2")});
        model.applyPoll("10.1.0.2", QDateTime::currentDateTime(), true, status("b.txt"),
                        "ORV_63K_2", QString());
        // The new inventory drops .1, keeps .2 with new tags and adds .3. The kept row's reach and
        // its polled name survive although the new entry has no name, while its tags come from the
        // new inventory.
        model.setEntries({entry("10.1.0.2", {"site=hall"}), entry("10.1.0.3")});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.row("10.1.0.2")->reach, DisplayRow::Reach::Online);
        QCOMPARE(model.row("10.1.0.2")->entry.name, QString("ORV_63K_2"));
        QCOMPARE(model.row("10.1.0.2")->entry.tags, QStringList{"site=hall"});
        QVERIFY(!model.row("10.1.0.1"));
    }

    // A status without a name (a device that sent none, or a worker's
    // result that lacks it) leaves the inventory's name in the table, also
    // once the inventory is read again.
    void nameWhenThePollHasNone_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("shown");
        // `kept` is the inventory's name, `reported` the name the poll carries, and `shown` the
        // Name cell that is expected.
        QTest::newRow("none reported") << "Lobby"
                                       << ""
                                       << "Lobby";
        QTest::newRow("only reported") << ""
                                       << "ORV_63K_1"
                                       << "ORV_63K_1";
        QTest::newRow("the device's own wins") << "Lobby"
                                               << "ORV_63K_1"
                                               << "ORV_63K_1";
    }
    void nameWhenThePollHasNone()
    {
        QFETCH(QString, kept);
        QFETCH(QString, reported);
        QFETCH(QString, shown);
        DisplaysModel model;
        model.setEntries({entry("10.1.0.1", {}, kept), entry("10.1.0.2", {}, "Hall")});
        const QDateTime at = QDateTime::currentDateTime();
        model.applyPoll("10.1.0.1", at, true, status("a.txt"), reported, QString());
        // The poll for .2 carries no name, so its inventory name "Hall" must stay.
        model.applyPoll("10.1.0.2", at, true, status("b.txt"), QString(), QString());
        const auto nameShown = [&model](int row) {
            return model.index(row, DisplaysModel::NameColumn).data().toString();
        };
        QCOMPARE(nameShown(0), shown);
        QCOMPARE(nameShown(1), QString("Hall"));
        // The reload stands for an inventory that stored the reported name whenever there was one.
        // The Name cell must read the same before and after it.
        model.setEntries({entry("10.1.0.1", {}, reported.isEmpty() ? kept : reported),
                          entry("10.1.0.2", {}, "Hall")});
        QCOMPARE(nameShown(0), shown);
        QCOMPARE(nameShown(1), QString("Hall"));
    }

    void lowFreeSpaceIsMarked_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<bool>("low");
        QTest::newRow("far above") << (qint64(8) << 30) << false;
        // At exactly the threshold the cell is not low, but one byte below it is, so only values
        // strictly below the threshold count.
        QTest::newRow("just at the threshold") << DisplaysModel::kDefaultFreeWarningBytes << false;
        QTest::newRow("one byte below") << DisplaysModel::kDefaultFreeWarningBytes - 1 << true;
        QTest::newRow("full") << qint64(0) << true;
    }
    void lowFreeSpaceIsMarked()
    {
        QFETCH(qint64, freeBytes);
        QFETCH(bool, low);
        DisplaysModel model;
        model.setEntries({entry("10.1.0.1")});
        model.applyPoll("10.1.0.1", QDateTime::currentDateTime(), true, status("a", freeBytes),
                        QString(), QString());
        const QModelIndex cell = model.index(0, DisplaysModel::FreeColumn);
        // Low space shows in two ways, by "(low)" in the text and by a foreground colour. Neither
        // appears when space is not low.
        QCOMPARE(cell.data().toString().contains("(low)"), low);
        QCOMPARE(cell.data(Qt::ForegroundRole).isValid(), low);
    }

    // A device's name with markup and direction controls is shown as
    // text, and cannot turn the words after it around.
    void deviceTextStaysText()
    {
        DisplaysModel model;
        model.setEntries({entry("10.1.0.1")});
        // U+202E is the right-to-left override. The markup must appear as literal characters, and
        // the override character must not reach the cell.
        const QString name = QStringLiteral("<b>lobby</b>\u202Eevil");
        model.applyPoll("10.1.0.1", QDateTime::currentDateTime(), true, status("x"), name,
                        QString());
        const QString shown = model.index(0, DisplaysModel::NameColumn).data().toString();
        QVERIFY(shown.contains("<b>lobby</b>"));
        QVERIFY(!shown.contains(QChar(0x202E)));
    }

    void tagsEditedInPlace()
    {
        DisplaysModel model;
        model.setEntries({entry("10.1.0.1", {"site=hall"})});
        QSignalSpy edited(&model, &DisplaysModel::tagsEdited);
        const QModelIndex cell = model.index(0, DisplaysModel::TagsColumn);
        QVERIFY(cell.flags() & Qt::ItemIsEditable);
        // Only the tags column is editable; the name cell is not.
        QVERIFY(!(model.index(0, DisplaysModel::NameColumn).flags() & Qt::ItemIsEditable));
        QCOMPARE(cell.data(Qt::EditRole).toString(), QString("site=hall"));
        // Writing the tags the cell already holds returns false and emits nothing.
        QVERIFY(!model.setData(cell, "site=hall", Qt::EditRole)); // unchanged: nothing
        // Both commas and runs of spaces separate tags, so this text becomes three tags. The
        // single tagsEdited emission carries that list as its second argument.
        QVERIFY(model.setData(cell, "site=hall, floor=2  zone=a", Qt::EditRole));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.first().at(1).toStringList(),
                 (QStringList{"site=hall", "floor=2", "zone=a"}));
    }

    void filterByChipsAndText_data()
    {
        QTest::addColumn<QStringList>("include");
        QTest::addColumn<QStringList>("exclude");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing set") << QStringList() << QStringList() << ""
                                     << QStringList{"10.1.0.1", "10.1.0.2", "10.1.0.3"};
        QTest::newRow("one included") << QStringList{"site=hall"} << QStringList() << ""
                                      << QStringList{"10.1.0.1", "10.1.0.2"};
        QTest::newRow("all included must hold") << QStringList{"site=hall", "floor=2"}
                                                << QStringList() << "" << QStringList{"10.1.0.2"};
        QTest::newRow("excluded") << QStringList() << QStringList{"site=hall"} << ""
                                  << QStringList{"10.1.0.3"};
        // site=hall keeps .1 and .2, and excluding floor=2 removes .2, which leaves .1.
        QTest::newRow("included less excluded")
            << QStringList{"site=hall"} << QStringList{"floor=2"} << "" << QStringList{"10.1.0.1"};
        QTest::newRow("text in a name, any case")
            << QStringList() << QStringList() << "LOBBY" << QStringList{"10.1.0.3"};
        // "0.2" is found only in the address 10.1.0.2.
        QTest::newRow("text in an address")
            << QStringList() << QStringList() << "0.2" << QStringList{"10.1.0.2"};
        // Chips and text must both match. The only "Lobby" display is tagged site=shop, so nothing
        // is shown.
        QTest::newRow("text and chips")
            << QStringList{"site=hall"} << QStringList() << "lobby" << QStringList();
    }
    void filterByChipsAndText()
    {
        QFETCH(QStringList, include);
        QFETCH(QStringList, exclude);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);

        DisplaysModel model;
        // .1 is in the hall, .2 is in the hall on floor 2, and .3 is the shop display named Lobby
        // on floor 2. Each data row above is read against these three.
        model.setEntries({entry("10.1.0.1", {"site=hall"}, "ORV_63K_A"),
                          entry("10.1.0.2", {"site=hall", "floor=2"}, "ORV_63K_B"),
                          entry("10.1.0.3", {"site=shop", "floor=2"}, "Lobby")});
        DisplaysFilter filter;
        filter.setSourceModel(&model);
        for (const QString &tag : include)
            filter.setChip(tag, DisplaysFilter::Chip::Include);
        for (const QString &tag : exclude)
            filter.setChip(tag, DisplaysFilter::Chip::Exclude);
        filter.setText(text);
        QStringList rows;
        for (int i = 0; i < filter.rowCount(); ++i)
            rows << filter.index(i, 0).data(DisplaysModel::AddressRole).toString();
        // The rows are sorted so that the filter's own order does not matter to the comparison.
        rows.sort();
        QCOMPARE(rows, shown);
    }

    void chipGoesRound()
    {
        using C = DisplaysFilter::Chip;
        // A chip cycles through Off, Include and Exclude, then back to Off.
        QCOMPARE(DisplaysFilter::next(C::Off), C::Include);
        QCOMPARE(DisplaysFilter::next(C::Include), C::Exclude);
        QCOMPARE(DisplaysFilter::next(C::Exclude), C::Off);
    }

    // Free space sorts by bytes, not by its text ("900 MB" after "10000 MB").
    void freeSpaceSortsByBytes()
    {
        DisplaysModel model;
        model.setEntries({entry("10.1.0.1"), entry("10.1.0.2"), entry("10.1.0.3")});
        const QDateTime now = QDateTime::currentDateTime();
        // Shifting by 20 gives MiB, so the three rows hold 10000, 900 and 100000 MiB. Sorted as
        // text, 900 would come after 10000; sorted as bytes it comes first.
        model.applyPoll("10.1.0.1", now, true, status("a", 10000LL << 20), {}, {});
        model.applyPoll("10.1.0.2", now, true, status("a", 900LL << 20), {}, {});
        model.applyPoll("10.1.0.3", now, true, status("a", 100000LL << 20), {}, {});
        DisplaysFilter filter;
        filter.setSourceModel(&model);
        filter.sort(DisplaysModel::FreeColumn, Qt::AscendingOrder);
        QStringList order;
        for (int i = 0; i < filter.rowCount(); ++i)
            order << filter.index(i, 0).data(DisplaysModel::AddressRole).toString();
        QCOMPARE(order, (QStringList{"10.1.0.2", "10.1.0.1", "10.1.0.3"}));
    }

    void jobArguments_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("canary");
        QTest::addColumn<int>("maxFail");
        QTest::addColumn<bool>("checking");
        QTest::addColumn<QStringList>("arguments");
        // In every row the --jobs and --device arguments follow the command and its options, with
        // the devices in the order given.
        const QStringList devices{"--jobs", "2", "--device", "10.1.0.1", "--device", "10.1.0.2"};
        // A check run adds --check and leaves out the rollout options, even when they are set.
        QTest::newRow("plan: no rollout, --check")
            << QStringList{"use", "lobby"} << 1 << 20 << true
            << (QStringList{"use", "lobby", "--check"} + devices);
        QTest::newRow("apply with rollout")
            << QStringList{"use", "lobby"} << 1 << 20 << false
            << (QStringList{"use", "lobby", "--canary", "1", "--max-fail", "20"} + devices);
        // Canary 0 and max-fail -1 add no options. Max-fail 0 is still written out, so only a
        // negative max-fail leaves it out.
        QTest::newRow("apply without rollout") << QStringList{"output", "off"} << 0 << -1 << false
                                               << (QStringList{"output", "off"} + devices);
        QTest::newRow("max-fail 0 is kept")
            << QStringList{"output", "on"} << 0 << 0 << false
            << (QStringList{"output", "on", "--max-fail", "0"} + devices);
    }
    void jobArguments()
    {
        QFETCH(QStringList, command);
        QFETCH(int, canary);
        QFETCH(int, maxFail);
        QFETCH(bool, checking);
        QFETCH(QStringList, arguments);
        FleetJob job("t", command, {"10.1.0.1", "10.1.0.2"});
        job.setRollout({canary, maxFail});
        QCOMPARE(job.arguments(checking), arguments);
    }

    // What a result says about one display: a success only with "ok": true,
    // and a device that was not started is not counted as served.
    void outcomeOfResult_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ok") << QByteArray(R"({"device":"a","ok":true,"changed":true,"error":""})")
                            << true << true << "";
        QTest::newRow("refused")
            << QByteArray(R"({"device":"a","ok":false,"error":"the device refused promo.mp4"})")
            << false << true << "the device refused promo.mp4";
        // "started": false marks a device the rollout never reached. It is counted as not started
        // and keeps its error as the reason.
        QTest::newRow("not started")
            << QByteArray(R"({"device":"a","ok":false,"started":false,"error":"a canary failed"})")
            << false << false << "a canary failed";
        // Without an "ok" field the outcome fails but counts as started, and the empty error is
        // replaced by a default reason.
        QTest::newRow("no ok field is no success") << QByteArray(R"({"device":"a","error":""})")
                                                   << false << true << "failed without a reason";
    }
    void outcomeOfResult()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(bool, started);
        QFETCH(QString, reason);
        const FleetJob::Outcome o = FleetJob::outcomeOf(QJsonDocument::fromJson(json).object());
        QCOMPARE(o.ok, ok);
        QCOMPARE(o.started, started);
        QCOMPARE(o.reason, reason);
    }

    void modelFromSearchName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::newRow("plain") << "ORV_63K_1"
                               << "63K";
        // "ORV_57M_4G" yields "57M_4G", so a model may span two underscore-separated parts.
        QTest::newRow("two parts win") << "ORV_57M_4G"
                                       << "57M_4G";
        QTest::newRow("not a model") << "Lobby_screen"
                                     << "";
        // "63KX" gives no model, because the model must fill a whole part of the name.
        QTest::newRow("part of a word is not") << "ORV_63KX"
                                               << "";
    }
    void modelFromSearchName()
    {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QCOMPARE(AddDisplaysDialog::modelFromName(name), model);
    }

    void notificationBodyIsPlain()
    {
        const QString name = QStringLiteral("<a href=\"x\">lobby</a> & co");
        // With true, the body is HTML-escaped (<, >, " and &). With false, it passes through
        // unchanged.
        QCOMPARE(DesktopNotifier::bodyText(name, true),
                 QString("&lt;a href=&quot;x&quot;&gt;lobby&lt;/a&gt; &amp; co"));
        QCOMPARE(DesktopNotifier::bodyText(name, false), name);
    }
};

// The test class is declared in this .cpp file, so the moc output included below is needed for its
// Q_OBJECT code.
QTEST_MAIN(TestDisplaysModel)
#include "tst_displaysmodel.moc"
