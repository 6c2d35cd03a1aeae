/*
 * Checks how DeviceInfo turns a model name or a Wi-Fi SSID into a resolution, an IP address, a
 * diameter and a 4G flag. setDeviceInfo matches the name against model substrings, takes the
 * earliest matching row and falls back to 512x512. setDeviceInfoBySsid joins the second and third
 * '_' parts of an SSID and resolves the joined name the same way. Other tests pin which fields
 * setDeviceInfo and reset leave alone, the empty default record, and the record's trip through
 * QVariant after its meta types are registered.
 */
#include "deviceconnection.h"
#include "deviceinfo.h"

#include <QMetaType>
#include <QtTest>

class TestDeviceInfo : public QObject
{
    Q_OBJECT

private slots:
    void modelTable_data();
    void modelTable();
    void everyListedModelResolves_data();
    void everyListedModelResolves();
    void splitBySsid_data();
    void splitBySsid();
    void setDeviceInfoKeepsSsid();
    void resetKeepsSsidAndFlag();
    void freshRecord();
    void metaTypesRegistered();
};

namespace {
// Appends one row in the column order declared by modelTable_data: name, resolution, ip, diameter,
// is4g. Changing the column order there needs the same change here.
void addRow(const char *tag, const QString &name, const QString &res, const QString &ip,
            int diameter, bool is4g)
{
    QTest::newRow(tag) << name << res << ip << diameter << is4g;
}
} // namespace

void TestDeviceInfo::modelTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<bool>("is4g");

    // Every substring of every row, embedded and in mixed case.
    addRow("63k embedded", "Hotspot-63K-01", "512x512", "192.168.2.1", 512, false);
    addRow("63k lower", "hotspot-63k-01", "512x512", "192.168.2.1", 512, false);
    addRow("44k", "x44Kx", "512x512", "192.168.2.1", 512, false);
    addRow("44r", "a44ra", "512x512", "192.168.2.1", 512, false);
    addRow("27r", "27R", "512x512", "192.168.2.1", 512, false);
    addRow("63r", "dev63R", "720x720", "192.168.2.1", 720, false);
    addRow("63m", "63m", "720x720", "192.168.2.1", 720, false);
    addRow("63v", "63V_z", "720x720", "192.168.2.1", 720, false);
    addRow("120k", "LED120k", "768x768", "192.168.0.1", 768, false);
    addRow("kq8", "KQ8-7", "768x768", "192.168.0.1", 768, false);
    addRow("120r", "120R", "1024x1024", "192.168.0.1", 1024, false);
    addRow("kq9", "xKq9", "1024x1024", "192.168.0.1", 1024, false);
    addRow("120m", "120m", "1024x1024", "192.168.43.1", 1024, false);
    addRow("49m", "49M", "720x720", "192.168.43.1", 720, false);
    addRow("57m", "pre57Mpost", "720x720", "192.168.43.1", 720, false);
    addRow("86m", "86M", "960x960", "192.168.43.1", 960, false);
    addRow("91m", "91m", "960x960", "192.168.43.1", 960, false);

    // Names matching two rows resolve by the earlier row.
    addRow("63m before 120m", "120M-63M", "720x720", "192.168.2.1", 720, false);
    // These four rows show the check order: 27R before KQ8, 63M before 120M, 120K before 57M, 120R
    // before 120M. For example, kq8_27r resolves to 512x512 and not to KQ8's 768x768.
    addRow("27r before kq8", "kq8_27r", "512x512", "192.168.2.1", 512, false);
    addRow("120k before 57m", "57m120k", "768x768", "192.168.0.1", 768, false);
    addRow("120r before 120m", "120m120r", "1024x1024", "192.168.0.1", 1024, false);

    // Fallback row.
    addRow("empty", "", "512x512", "192.168.2.1", 512, false);
    // The fallback gives the same values as the 512x512 rows at 192.168.2.1.
    addRow("no known substring", "Display-XYZ", "512x512", "192.168.2.1", 512, false);
    // A space between 6 and 3M breaks the match, so only contiguous substrings count.
    addRow("split substring", "6 3M", "512x512", "192.168.2.1", 512, false);

    // 4G flag, independent of the row.
    addRow("4g with row", "57M_4G", "720x720", "192.168.43.1", 720, true);
    // Case is ignored for 4G as well. A name with no known model still sets the flag while taking
    // the fallback values.
    addRow("4g lower", "57m_4g", "720x720", "192.168.43.1", 720, true);
    addRow("4g on fallback", "Unknown4g", "512x512", "192.168.2.1", 512, true);
    addRow("4 and g apart", "57M_4_G", "720x720", "192.168.43.1", 720, false);
}

void TestDeviceInfo::modelTable()
{
    QFETCH(QString, name);
    QFETCH(QString, resolution);
    QFETCH(QString, ip);
    QFETCH(int, diameter);
    QFETCH(bool, is4g);

    DeviceInfo info;
    info.setDeviceInfo(name);
    QCOMPARE(info.resolustion(), resolution);
    QCOMPARE(info.ipAddress(), ip);
    QCOMPARE(info.diameter(), diameter);
    QCOMPARE(info.is4gDevice(), is4g);
    // The bit rate is 1M in every row, whatever the model.
    QCOMPARE(info.bitRate(), QStringLiteral("1M"));
}

void TestDeviceInfo::everyListedModelResolves_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("is4g");

    QTest::newRow("27R") << "27R"
                         << "512x512"
                         << "192.168.2.1" << false;
    QTest::newRow("44K") << "44K"
                         << "512x512"
                         << "192.168.2.1" << false;
    QTest::newRow("44R") << "44R"
                         << "512x512"
                         << "192.168.2.1" << false;
    QTest::newRow("57M") << "57M"
                         << "720x720"
                         << "192.168.43.1" << false;
    QTest::newRow("57M_4G") << "57M_4G"
                            << "720x720"
                            << "192.168.43.1" << true;
    QTest::newRow("63K") << "63K"
                         << "512x512"
                         << "192.168.2.1" << false;
    QTest::newRow("63M") << "63M"
                         << "720x720"
                         << "192.168.2.1" << false;
    QTest::newRow("63V") << "63V"
                         << "720x720"
                         << "192.168.2.1" << false;
    QTest::newRow("86M") << "86M"
                         << "960x960"
                         << "192.168.43.1" << false;
    QTest::newRow("120K") << "120K"
                          << "768x768"
                          << "192.168.0.1" << false;
    QTest::newRow("120R") << "120R"
                          << "1024x1024"
                          << "192.168.0.1" << false;
    QTest::newRow("120M") << "120M"
                          << "1024x1024"
                          << "192.168.43.1" << false;
}

// The page fills its model choosers from the list, so every entry must be
// in it, in this order, and resolve to its own row.
void TestDeviceInfo::everyListedModelResolves()
{
    QFETCH(QString, model);
    QFETCH(QString, resolution);
    QFETCH(QString, ip);
    QFETCH(bool, is4g);

    // Splits on ',' only, so 57M_4G stays a single entry with its underscore.
    const QStringList models = QString::fromLatin1(DeviceConnection::kModelList).split(',');
    QCOMPARE(models.size(), 12);
    static const QStringList expectedOrder = {"27R", "44K", "44R", "57M",  "57M_4G", "63K",
                                              "63M", "63V", "86M", "120K", "120R",   "120M"};
    QCOMPARE(models, expectedOrder);
    QVERIFY(models.contains(model));

    DeviceInfo info;
    info.setDeviceInfo(model);
    QCOMPARE(info.resolustion(), resolution);
    QCOMPARE(info.ipAddress(), ip);
    // The diameter is the number before the x; for example, 1024x1024 gives 1024, so this test
    // needs no separate column for it.
    QCOMPARE(info.diameter(), resolution.section('x', 0, 0).toInt());
    QCOMPARE(info.is4gDevice(), is4g);
}

void TestDeviceInfo::splitBySsid_data()
{
    // The rows describe setDeviceInfoBySsid. The SSID is split on '_' and needs at least three
    // parts. Parts two and three are joined without a separator and resolved as a model name; part
    // one and any part after the third are ignored.
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("resolution"); // empty: unchanged from the 86M start state
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<bool>("is4g");

    QTest::newRow("three parts") << "ABC_120R_X"
                                 << "1024x1024"
                                 << "192.168.0.1" << 1024 << false;
    // Joined, 57M and 4G give 57M4G, which matches the 57M row and also contains 4G.
    QTest::newRow("second and third joined") << "ABC_57M_4G"
                                             << "720x720"
                                             << "192.168.43.1" << 720 << true;
    // Only the joined parts count: "120M" in the first part is ignored.
    QTest::newRow("first part ignored") << "120M_63_K"
                                        << "512x512"
                                        << "192.168.2.1" << 512 << false;
    // "63" + "M" only matches once joined.
    QTest::newRow("match across the join") << "dev_63_M"
                                           << "720x720"
                                           << "192.168.2.1" << 720 << false;
    // 44K and X join to 44KX, which resolves to the 44K row; the 120M in the fourth part has no
    // effect.
    QTest::newRow("parts after the third ignored") << "ABC_44K_X_120M"
                                                   << "512x512"
                                                   << "192.168.2.1" << 512 << false;
    // The parts are ABC, an empty string and 120K, so the joined name is 120K.
    QTest::newRow("empty parts kept") << "ABC__120K"
                                      << "768x768"
                                      << "192.168.0.1" << 768 << false;
    // Three empty parts join to an empty name, which takes the fallback row just as an empty model
    // name does.
    QTest::newRow("three empty parts: fallback") << "__"
                                                 << "512x512"
                                                 << "192.168.2.1" << 512 << false;
    // Two parts or fewer leave the identity as it was.
    QTest::newRow("two parts") << "ABC_120R"
                               << ""
                               << "" << 0 << false;
    QTest::newRow("one part") << "120R"
                              << ""
                              << "" << 0 << false;
    QTest::newRow("empty") << ""
                           << ""
                           << "" << 0 << false;
    // With hyphens there is no '_', so the SSID is one part and nothing changes.
    QTest::newRow("split is case-sensitive on '_' only") << "ABC-120R-X"
                                                         << ""
                                                         << "" << 0 << false;
}

void TestDeviceInfo::splitBySsid()
{
    QFETCH(QString, ssid);
    QFETCH(QString, resolution);
    QFETCH(QString, ip);
    QFETCH(int, diameter);
    QFETCH(bool, is4g);

    DeviceInfo info;
    info.setDeviceInfo("86M_4G"); // a start state that no row above produces
    info.setDeviceInfoBySsid(ssid);

    if (resolution.isEmpty()) {
        QCOMPARE(info.resolustion(), QStringLiteral("960x960"));
        QCOMPARE(info.ipAddress(), QStringLiteral("192.168.43.1"));
        QCOMPARE(info.diameter(), 960);
        QCOMPARE(info.is4gDevice(), true);
    } else {
        QCOMPARE(info.resolustion(), resolution);
        QCOMPARE(info.ipAddress(), ip);
        QCOMPARE(info.diameter(), diameter);
        QCOMPARE(info.is4gDevice(), is4g);
    }
    // The SSID is stored as given in every row, including rows with too few parts and the empty
    // one.
    QCOMPARE(info.ssid(), ssid);
}

void TestDeviceInfo::setDeviceInfoKeepsSsid()
{
    DeviceInfo info;
    info.setDeviceInfoBySsid("ABC_120R_X");
    // Replaces the model values with the 63M row's 720x720 but keeps the SSID stored by
    // setDeviceInfoBySsid.
    info.setDeviceInfo("63M");
    QCOMPARE(info.ssid(), QStringLiteral("ABC_120R_X"));
    QCOMPARE(info.resolustion(), QStringLiteral("720x720"));
}

void TestDeviceInfo::resetKeepsSsidAndFlag()
{
    DeviceInfo info;
    info.setDeviceInfoBySsid("ABC_57M_4G");
    // Overwrites the address, resolution, bit rate and diameter; the SSID and the 4G flag set from
    // ABC_57M_4G stay.
    info.reset("127.0.0.2", "100x100", "2M", 100);
    QCOMPARE(info.ipAddress(), QStringLiteral("127.0.0.2"));
    QCOMPARE(info.resolustion(), QStringLiteral("100x100"));
    QCOMPARE(info.bitRate(), QStringLiteral("2M"));
    QCOMPARE(info.diameter(), 100);
    QCOMPARE(info.ssid(), QStringLiteral("ABC_57M_4G"));
    QCOMPARE(info.is4gDevice(), true);
}

void TestDeviceInfo::freshRecord()
{
    // A default-constructed record has empty strings, diameter 0 and no 4G flag. Declaring it
    // const also requires every getter used here to be const.
    const DeviceInfo info;
    QVERIFY(info.ipAddress().isEmpty());
    QVERIFY(info.resolustion().isEmpty());
    QVERIFY(info.bitRate().isEmpty());
    QVERIFY(info.ssid().isEmpty());
    QCOMPARE(info.diameter(), 0);
    QCOMPARE(info.is4gDevice(), false);
}

// The upload worker receives the record through a queued signal, which
// needs both names known to the meta-type system.
void TestDeviceInfo::metaTypesRegistered()
{
    DeviceInfo::registerMetaTypes();
    // The id is looked up by name. The reference spelling must map to this same id, not just be
    // known.
    const int id = QMetaType::type("DeviceInfo");
    QVERIFY(id != QMetaType::UnknownType);
    QCOMPARE(QMetaType::type("DeviceInfo&"), id);

    DeviceInfo original;
    // ABC_120K_4G joins to 120K4G, which gives 768x768 and the 4G flag, so the copy can be told
    // apart from a default record.
    original.setDeviceInfoBySsid("ABC_120K_4G");
    const QVariant carried = QVariant::fromValue(original);
    const DeviceInfo copy = carried.value<DeviceInfo>();
    QCOMPARE(copy.resolustion(), QStringLiteral("768x768"));
    QCOMPARE(copy.ssid(), QStringLiteral("ABC_120K_4G"));
    QCOMPARE(copy.is4gDevice(), true);
}

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_deviceinfo.moc"
