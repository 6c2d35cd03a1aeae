/*
 * Tests the inventory layer: parsing KEY=VALUE tags, parsing and writing device-list text,
 * resolving a DeviceSelection against a fixed inventory, and Inventory's add, merge, tag, untag,
 * remove and lookup on a real FleetDatabase. QTest calls init before and cleanup after each test
 * function and each data row, so every case starts from a new, empty database in a new temporary
 * folder. Most checks flatten records with describe() and compare a single string. The failure
 * cases also check that the earlier contents or the target object are left as they were.
 */
#include "devicelistfile.h"
#include "deviceselection.h"
#include "devicetag.h"
#include "fleetdatabase.h"
#include "inventory.h"

#include <QTemporaryDir>
#include <QTest>

// Registering these types lets QTest data columns hold InventoryCode and DeviceRecord values for
// QFETCH.
Q_DECLARE_METATYPE(InventoryCode)
Q_DECLARE_METATYPE(DeviceRecord)

namespace {

using Tags = QMap<QString, QString>;

// Sets only the address, tags, model and mode; every other field keeps DeviceRecord's default.
DeviceRecord device(const QString &address, const Tags &tags = {}, const QString &model = {},
                    const QString &mode = {})
{
    DeviceRecord record;
    record.address = address;
    record.tags = tags;
    record.model = model;
    record.mode = mode;
    return record;
}

// "address model mode k=v,k=v" per device, for comparing in one line.
QString describe(const QVector<DeviceRecord> &records)
{
    QStringList lines;
    for (const DeviceRecord &r : records) {
        QStringList tags;
        // Tags appear in the map's iteration order, and the expected strings give them sorted by
        // key, for example floor=2,site=hall.
        for (auto it = r.tags.constBegin(); it != r.tags.constEnd(); ++it)
            tags << it.key() + QLatin1Char('=') + it.value();
        lines << QStringList{r.address, r.model, r.mode, tags.join(QLatin1Char(','))}.join(
            QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('|'));
}

// Texts that fail to parse are dropped without a word, since parse signals success with an empty
// reason.
QVector<DeviceTag> tagList(const QStringList &texts)
{
    QVector<DeviceTag> tags;
    for (const QString &text : texts) {
        DeviceTag tag;
        if (DeviceTag::parse(text, tag).isEmpty())
            tags.append(tag);
    }
    return tags;
}

} // namespace

class TestInventory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tagParse_data();
    void tagParse();
    void deviceList_data();
    void deviceList();
    void deviceListWrittenReadsBack();
    void selection_data();
    void selection();

    void addMergesIntoExistingDevice();
    void tagUntagRemove();
    void unknownDevice_data();
    void unknownDevice();
    void badRecordChangesNothing_data();
    void badRecordChangesNothing();

private:
    // Both are created in init and deleted in cleanup.
    QTemporaryDir *mDir = nullptr;
    FleetDatabase *mDb = nullptr;
};

void TestInventory::init()
{
    mDir = new QTemporaryDir;
    QVERIFY(mDir->isValid());
    mDb = new FleetDatabase(mDir->filePath(QStringLiteral("fleet.sqlite")));
    QVERIFY(mDb->open().ok());
}

void TestInventory::cleanup()
{
    // The database is deleted before the folder so that it is closed before its files are removed.
    delete mDb;
    mDb = nullptr;
    delete mDir;
    mDir = nullptr;
}

void TestInventory::tagParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error"); // a part of the reason, empty when valid

    QTest::newRow("plain") << "site=hall"
                           << "site"
                           << "hall"
                           << "";
    // Only the first '=' splits key from value; later ones stay in the value.
    QTest::newRow("value holds '='") << "expr=a=b"
                                     << "expr"
                                     << "a=b"
                                     << "";
    QTest::newRow("unicode") << "lieu=entrée"
                             << "lieu"
                             << "entrée"
                             << "";
    QTest::newRow("no '='") << "site"
                            << ""
                            << ""
                            << "KEY=VALUE";
    QTest::newRow("no key") << "=hall"
                            << ""
                            << ""
                            << "key";
    QTest::newRow("no value") << "site="
                              << ""
                              << ""
                              << "value";
    QTest::newRow("tab in key") << "si\tte=hall"
                                << ""
                                << ""
                                << "control";
    QTest::newRow("escape in value") << "site=ha\x1b[2Jll"
                                     << ""
                                     << ""
                                     << "control";
    QTest::newRow("newline in value") << "site=ha\nll"
                                      << ""
                                      << ""
                                      << "control";
    // U+202E, the right-to-left override, counts as a control character in the same way as tab,
    // escape and newline.
    QTest::newRow("bidi override") << QString::fromUtf8("site=ha\u202Ell") << ""
                                   << ""
                                   << "control";
    QTest::newRow("space") << "site=the hall"
                           << ""
                           << ""
                           << "space";
    QTest::newRow("comment sign") << "site=#1"
                                  << ""
                                  << ""
                                  << "'#'";
    // The keys model and mode are refused as tags, and the reason points to the matching option
    // instead.
    QTest::newRow("model is no tag") << "model=63K"
                                     << ""
                                     << ""
                                     << "--model";
    QTest::newRow("mode is no tag") << "mode=net"
                                    << ""
                                    << ""
                                    << "--mode";
}

void TestInventory::tagParse()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, error);
    // The tag starts as old=tag, so a failed parse can be shown to leave it unchanged.
    DeviceTag tag{QStringLiteral("old"), QStringLiteral("tag")};
    const QString reason = DeviceTag::parse(text, tag);
    if (error.isEmpty()) {
        QCOMPARE(reason, QString());
        QCOMPARE(tag.key, key);
        QCOMPARE(tag.value, value);
        // text() must rebuild exactly the text that was parsed.
        QCOMPARE(tag.text(), text);
    } else {
        QVERIFY2(reason.contains(error), qPrintable(reason));
        QCOMPARE(tag.key, QStringLiteral("old"));
    }
}

void TestInventory::deviceList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("devices"); // as describe() writes them
    QTest::addColumn<QString>("error");

    // Comments after '#', blank lines, surrounding spaces and a CRLF ending are ignored. Each bare
    // device describes as its address followed by three spaces.
    QTest::newRow("addresses and comments") << "# lobby\n10.0.0.1\n\n  10.0.0.2  # second\r\n"
                                            << "10.0.0.1   |10.0.0.2   "
                                            << "";
    // The model written as 63k is expected back as 63K, and the tags come back sorted.
    QTest::newRow("words after the address") << "10.0.0.1 model=63k mode=normal site=hall floor=2\n"
                                             << "10.0.0.1 63K normal floor=2,site=hall"
                                             << "";
    QTest::newRow("host name") << "screen-3.shop.example\n"
                               << "screen-3.shop.example   "
                               << "";
    QTest::newRow("IPv6") << "fd00::7 model=27R\n"
                          << "fd00::7 27R  "
                          << "";
    QTest::newRow("listed twice, merged where first")
        << "10.0.0.1 site=a\n10.0.0.2\n10.0.0.1 model=44K site=b\n"
        << "10.0.0.1 44K  site=b|10.0.0.2   "
        << "";
    QTest::newRow("unknown model") << "10.0.0.1\n10.0.0.2 model=99Z\n"
                                   << ""
                                   << "line 2: unknown model: 99Z";
    QTest::newRow("bad mode") << "10.0.0.1 mode=wifi\n"
                              << ""
                              << "line 1: the mode is net or normal";
    QTest::newRow("malformed tag") << "\n\n10.0.0.1 lobby\n"
                                   << ""
                                   << "line 3: not a tag";
    QTest::newRow("not an address") << "10.0.0.1;rm\n"
                                    << ""
                                    << "line 1: not an address";
}

void TestInventory::deviceList()
{
    QFETCH(QString, text);
    QFETCH(QString, devices);
    QFETCH(QString, error);
    // The list starts with one record. A successful parse replaces it entirely, because the
    // expected strings lack it, and a failing parse must leave it as the only entry.
    QVector<DeviceRecord> records{device(QStringLiteral("kept.when.failing"))};
    const QString reason = DeviceListFile::parse(text, records);
    if (error.isEmpty()) {
        QCOMPARE(reason, QString());
        QCOMPARE(describe(records), devices);
    } else {
        // Only the start is compared, so the reason may add detail after the expected prefix.
        QVERIFY2(reason.startsWith(error), qPrintable(reason));
        QCOMPARE(records.size(), 1);
    }
}

void TestInventory::deviceListWrittenReadsBack()
{
    const QVector<DeviceRecord> records{
        device(QStringLiteral("10.0.0.1"), {{"site", "hall"}, {"floor", "2"}}, "63K", "net"),
        device(QStringLiteral("screen.example"), {}, {}, "normal"),
        device(QStringLiteral("10.0.0.3")),
    };
    // Writing and parsing again must give the same model, mode, tags and order, including a host
    // name and a device with no fields.
    const QString text = DeviceListFile::write(records);
    QVector<DeviceRecord> read;
    QCOMPARE(DeviceListFile::parse(text, read), QString());
    QCOMPARE(describe(read), describe(records));
}

void TestInventory::selection_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("notTags");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("expected");

    // The inventory: a hall 1.1 (lobby), 1.2 (lobby, floor 2), 1.3 (bar),
    // and 1.4 without tags.
    QTest::newRow("nothing") << QStringList() << QStringList() << QStringList() << false
                             << QStringList();
    QTest::newRow("one tag") << QStringList() << QStringList{"room=lobby"} << QStringList() << false
                             << QStringList{"10.0.1.1", "10.0.1.2"};
    QTest::newRow("every tag must hold") << QStringList() << QStringList{"room=lobby", "floor=2"}
                                         << QStringList() << false << QStringList{"10.0.1.2"};
    QTest::newRow("value must match")
        << QStringList() << QStringList{"room=kitchen"} << QStringList() << false << QStringList();
    QTest::newRow("all") << QStringList() << QStringList() << QStringList() << true
                         << QStringList{"10.0.1.1", "10.0.1.2", "10.0.1.3", "10.0.1.4"};
    QTest::newRow("all less a tag") << QStringList() << QStringList() << QStringList{"floor=2"}
                                    << true << QStringList{"10.0.1.1", "10.0.1.3", "10.0.1.4"};
    // With no names, no tags and all false, a not-tag alone still selects from the whole
    // inventory, leaving 1.3 and 1.4.
    QTest::newRow("not-tag alone is the inventory less it")
        << QStringList() << QStringList() << QStringList{"room=lobby"} << false
        << QStringList{"10.0.1.3", "10.0.1.4"};
    QTest::newRow("tag and not-tag") << QStringList() << QStringList{"room=lobby"}
                                     << QStringList{"floor=2"} << false << QStringList{"10.0.1.1"};
    QTest::newRow("named first, then the tagged, each once")
        << QStringList{"10.0.9.9", "10.0.1.2"} << QStringList{"room=lobby"} << QStringList()
        << false << QStringList{"10.0.9.9", "10.0.1.2", "10.0.1.1"};
    QTest::newRow("not-tag drops a named device it knows")
        << QStringList{"10.0.1.3", "10.0.9.9"} << QStringList() << QStringList{"room=bar"} << false
        << QStringList{"10.0.9.9"};
    QTest::newRow("named only") << QStringList{"10.0.1.4", "10.0.1.4"} << QStringList()
                                << QStringList() << false << QStringList{"10.0.1.4"};
}

void TestInventory::selection()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, notTags);
    QFETCH(bool, all);
    QFETCH(QStringList, expected);
    const QVector<DeviceRecord> inventory{
        device(QStringLiteral("10.0.1.1"), {{"room", "lobby"}}),
        device(QStringLiteral("10.0.1.2"), {{"room", "lobby"}, {"floor", "2"}}),
        device(QStringLiteral("10.0.1.3"), {{"room", "bar"}}),
        device(QStringLiteral("10.0.1.4")),
    };
    DeviceSelection selection;
    selection.devices = devices;
    // All tag texts in the data rows are valid, so tagList drops none of them here.
    selection.tags = tagList(tags);
    selection.notTags = tagList(notTags);
    selection.all = all;
    QCOMPARE(selection.resolve(inventory), expected);
}

void TestInventory::addMergesIntoExistingDevice()
{
    Inventory inventory(*mDb);
    QVERIFY(inventory.add(device("10.0.0.1", {{"site", "hall"}}, "63K", "normal")).ok());
    QVERIFY(inventory.add(device("10.0.0.2")).ok());
    // A second add of the same address keeps what it does not give.
    QVERIFY(inventory.add(device("10.0.0.1", {{"floor", "1"}})).ok());
    QVERIFY(inventory.setReportedName("10.0.0.1", "LED-63K-0042").ok());
    QVERIFY(inventory.add(device("10.0.0.1", {{"site", "yard"}}, "44K")).ok());

    QVector<DeviceRecord> records;
    QVERIFY(inventory.list(records).ok());
    QCOMPARE(describe(records), QStringLiteral("10.0.0.1 44K normal floor=1,site=yard|"
                                               "10.0.0.2  net "));
    QCOMPARE(records.at(0).name, QStringLiteral("LED-63K-0042"));
    // toJson must carry the tags as an object keyed by tag name.
    QCOMPARE(records.at(0).toJson().value("tags").toObject().value("site").toString(),
             QStringLiteral("yard"));
}

void TestInventory::tagUntagRemove()
{
    Inventory inventory(*mDb);
    QVERIFY(inventory.add(device("10.0.0.1", {{"site", "hall"}, {"floor", "1"}})).ok());
    // tag replaces site and adds zone. untag succeeds even for never-set, a key the device never
    // had.
    QVERIFY(inventory.tag("10.0.0.1", {{"site", "yard"}, {"zone", "b"}}).ok());
    QVERIFY(inventory.untag("10.0.0.1", {"floor", "never-set"}).ok());
    DeviceRecord record;
    QVERIFY(inventory.find("10.0.0.1", record).ok());
    QCOMPARE(record.tags, (Tags{{"site", "yard"}, {"zone", "b"}}));

    // After removal, adding the same address must not bring back the old tags.
    QVERIFY(inventory.remove("10.0.0.1").ok());
    // Its tags went with it: a new device of that address starts bare.
    QVERIFY(inventory.add(device("10.0.0.1")).ok());
    QVERIFY(inventory.find("10.0.0.1", record).ok());
    QCOMPARE(record.tags, Tags());
}

void TestInventory::unknownDevice_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("remove") << "remove";
    QTest::newRow("tag") << "tag";
    QTest::newRow("untag") << "untag";
    QTest::newRow("name") << "name";
    QTest::newRow("find") << "find";
}

void TestInventory::unknownDevice()
{
    QFETCH(QString, operation);
    Inventory inventory(*mDb);
    QVERIFY(inventory.add(device("10.0.0.1")).ok());
    const QString address = QStringLiteral("10.0.0.7");
    InventoryResult result;
    DeviceRecord record;
    if (operation == QLatin1String("remove"))
        result = inventory.remove(address);
    else if (operation == QLatin1String("tag"))
        result = inventory.tag(address, {{"site", "hall"}});
    else if (operation == QLatin1String("untag"))
        result = inventory.untag(address, {"site"});
    else if (operation == QLatin1String("name"))
        result = inventory.setReportedName(address, "x");
    else
        result = inventory.find(address, record);
    QCOMPARE(result.code, InventoryCode::NotFound);
    QVERIFY(result.reason.contains(address));
    QVector<DeviceRecord> records;
    QVERIFY(inventory.list(records).ok());
    QCOMPARE(describe(records), QStringLiteral("10.0.0.1  net "));
}

void TestInventory::badRecordChangesNothing_data()
{
    QTest::addColumn<DeviceRecord>("bad");
    // Each row breaks one rule: an address containing a space and option text, an unknown model,
    // an unknown mode, a key with a space, and a value holding a control character.
    QTest::newRow("address") << device("10.0.0.5 --all");
    QTest::newRow("model") << device("10.0.0.5", {}, "99Z");
    QTest::newRow("mode") << device("10.0.0.5", {}, {}, "wifi");
    QTest::newRow("tag key") << device("10.0.0.5", {{"si te", "x"}});
    QTest::newRow("tag value") << device("10.0.0.5", {{"site", "\x07"}});
}

void TestInventory::badRecordChangesNothing()
{
    QFETCH(DeviceRecord, bad);
    Inventory inventory(*mDb);
    // All or nothing: the good record before the bad one is not added.
    const InventoryResult result = inventory.addAll({device("10.0.0.4"), bad});
    QCOMPARE(result.code, InventoryCode::BadInput);
    QVERIFY(!result.reason.isEmpty());
    QVector<DeviceRecord> records;
    QVERIFY(inventory.list(records).ok());
    QCOMPARE(records.size(), 0);
}

QTEST_GUILESS_MAIN(TestInventory)
#include "tst_inventory.moc"
