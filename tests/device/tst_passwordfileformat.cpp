/*
 * Checks the byte format of the password file through three static functions of PasswordFile.
 * parse turns file bytes into a map from device name to RememberedPassword (a password plus its
 * addresses); line renders one entry as bytes, or an empty array when that line would not read
 * back as the same entry; serialize joins the lines of a whole map and reports the names it left
 * out. The round trips in storedLines and serializeLeavesOutWhatCannotBeStored tie writer and
 * reader together, so a change to either side must keep both tables passing.
 */
#include "passwordfile.h"

#include <QtTest>

// The lines of "password.txt" as bytes: what older files hold, the address
// field, and the writer's refusal of lines that would not read back.
class TestPasswordFileFormat : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void storedLines_data();
    void storedLines();
    void refusedEntries_data();
    void refusedEntries();
    void serializeLeavesOutWhatCannotBeStored();
};

namespace {

// Builds an entry in field order, password then addresses; the empty default stands for a line of
// an older file that carries no address field.
RememberedPassword entry(const QString &password, const QStringList &addresses = {})
{
    return RememberedPassword{password, addresses};
}

// Bytes of a literal with zero bytes inside.
template <int N> QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's closing zero, so N - 1 keeps every byte, inner zeros too; for example
    // bytes("a\0b") has N = 4 and yields 3 bytes, where the plain const char * constructor would
    // stop after "a".
    return QByteArray(text, N - 1);
}

} // namespace

// Lets QTest data columns hold RememberedPassword values, which the tables below need for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(RememberedPassword)

void TestPasswordFileFormat::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    // Values are compared in the map's key order, so each row lists its entries in the same sorted
    // order as its names.
    QTest::addColumn<QList<RememberedPassword>>("entries");

    using E = QList<RememberedPassword>;
    // A null array yields an empty map rather than a failure.
    QTest::newRow("empty") << QByteArray() << QStringList() << E();
    QTest::newRow("older line, no address")
        << QByteArray("dev,abcd1234\n") << QStringList{"dev"} << E{entry("abcd1234")};
    QTest::newRow("one address") << QByteArray("dev,abcd1234,192.168.2.1\n") << QStringList{"dev"}
                                 << E{entry("abcd1234", {"192.168.2.1"})};
    QTest::newRow("several addresses, IPv6 among them")
        << QByteArray("dev,abcd1234,192.168.2.1,fe80::1%eth0\n") << QStringList{"dev"}
        << E{entry("abcd1234", {"192.168.2.1", "fe80::1%eth0"})};
    // The trailing comma gives an empty address field, which is dropped instead of being kept as
    // an empty address.
    QTest::newRow("empty address field")
        << QByteArray("dev,abcd1234,\n") << QStringList{"dev"} << E{entry("abcd1234")};
    // Such an address could never match an answer and would make the entry
    // unwritable, dropping the device's password at the next save.
    QTest::newRow("address with a control character dropped")
        << QByteArray("dev,abcd1234,1\x1e"
                      "2.67,192.168.2.1\n")
        << QStringList{"dev"} << E{entry("abcd1234", {"192.168.2.1"})};
    // A comma can sit inside the password: with an address after it the password read here is the
    // 8 characters "ab,cd123"; without any address the whole rest, the 9 characters "ab,cd1234",
    // is the password.
    QTest::newRow("comma inside an 8-character password")
        << QByteArray("dev,ab,cd123,192.168.2.1\n") << QStringList{"dev"}
        << E{entry("ab,cd123", {"192.168.2.1"})};
    QTest::newRow("older line, longer password with comma read whole")
        << QByteArray("dev,ab,cd1234\n") << QStringList{"dev"} << E{entry("ab,cd1234")};
    // Name "a" appears twice and the later line, with its address, wins; keys come out sorted ("a"
    // before "z") although the file has "z" first, CR is stripped and the last line is read
    // without its line end.
    QTest::newRow("CR LF, no final line end, sorted, later wins")
        << QByteArray("z,zzzzzzzz\r\na,first111\r\na,second22,192.168.0.1") << QStringList{"a", "z"}
        << E{entry("second22", {"192.168.0.1"}), entry("zzzzzzzz")};
    QTest::newRow("zero byte ends the line")
        << bytes("dev,abcd1234\0,192.168.0.1\nb,bbbbbbbb\n") << QStringList{"b", "dev"}
        << E{entry("bbbbbbbb"), entry("abcd1234")};
    // Both "garbage" and the empty final line lack a comma and add nothing.
    QTest::newRow("line without comma skipped")
        << QByteArray("garbage\ndev,abcd1234\n\n") << QStringList{"dev"} << E{entry("abcd1234")};
    QTest::newRow("UTF-8 name") << QByteArray("Ger\xC3\xA4t,abcd1234\n")
                                << QStringList{QString::fromUtf8("Ger\xC3\xA4t")}
                                << E{entry("abcd1234")};
}

void TestPasswordFileFormat::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(QList<RememberedPassword>, entries);

    // Keys and values are compared apart so a failure shows whether names or entries differ.
    const PasswordFile::Entries parsed = PasswordFile::parse(content);
    QCOMPARE(parsed.keys(), names);
    QCOMPARE(parsed.values(), entries);
}

void TestPasswordFileFormat::storedLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<RememberedPassword>("stored");
    QTest::addColumn<QByteArray>("line");

    // Fields go out as name, password, then each address, joined by commas with one LF at the end.
    QTest::newRow("no address, as older files")
        << "dev" << entry("abcd1234") << QByteArray("dev,abcd1234\n");
    QTest::newRow("addresses") << "ORV_63M_A" << entry("abcd1234", {"192.168.2.1", "10.0.0.7"})
                               << QByteArray("ORV_63M_A,abcd1234,192.168.2.1,10.0.0.7\n");
    QTest::newRow("comma in password")
        << "dev" << entry("ab,cd123", {"192.168.2.1"}) << QByteArray("dev,ab,cd123,192.168.2.1\n");
    // Leading and trailing spaces are not trimmed by the writer or the reader.
    QTest::newRow("spaces kept") << " dev 1 " << entry("abcd 234", {" 192.168.2.1"})
                                 << QByteArray(" dev 1 ,abcd 234, 192.168.2.1\n");
    QTest::newRow("UTF-8") << QString::fromUtf8("Ger\xC3\xA4t") << entry("abcd1234")
                           << QByteArray("Ger\xC3\xA4t,abcd1234\n");
}

// What the writer stores reads back as the same entry.
void TestPasswordFileFormat::storedLines()
{
    QFETCH(QString, name);
    QFETCH(RememberedPassword, stored);
    QFETCH(QByteArray, line);

    // The exact bytes are checked first, then parsing them must give back this one name and the
    // same entry.
    QCOMPARE(PasswordFile::line(name, stored), line);
    const PasswordFile::Entries back = PasswordFile::parse(line);
    QCOMPARE(back.keys(), QStringList{name});
    QCOMPARE(back.first(), stored);
}

void TestPasswordFileFormat::refusedEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<RememberedPassword>("stored");

    // This entry is storable on its own, so in the rows using it the name alone causes the
    // refusal; the later rows keep the name "dev" and vary password or addresses.
    const RememberedPassword ok = entry("abcd1234", {"192.168.2.1"});
    QTest::newRow("CR LF and comma in name") << "x\r\ny,z" << ok;
    QTest::newRow("name plants a line") << "dev\nvictim,AAAAAAAA,192.168.0.1" << ok;
    QTest::newRow("comma in name") << "a,b" << ok;
    QTest::newRow("empty name") << "" << ok;
    QTest::newRow("tab in name") << "a\tb" << ok;
    QTest::newRow("zero in name") << QString::fromUtf16(u"ab\0c", 4) << ok;
    QTest::newRow("DEL in name") << "a\x7F" << ok;
    QTest::newRow("C1 control in name") << QString::fromUtf16(u"a\u0085b") << ok;
    QTest::newRow("lone surrogate in name") << QString::fromUtf16(u"a\xD800") << ok;
    QTest::newRow("line break in password") << "dev" << entry("abc\ndefg");
    QTest::newRow("CR at end of password") << "dev" << entry("abcdefg\r");
    QTest::newRow("zero in password") << "dev" << entry(QString::fromUtf16(u"abc\0defg", 8));
    // A 9-character password is refused once addresses follow it, while 8 characters with a comma
    // are accepted in storedLines.
    QTest::newRow("long password with addresses") << "dev" << entry("abcd12345", {"192.168.2.1"});
    QTest::newRow("long password that reads as one with an address")
        << "dev" << entry("abcd1234,1.2.3.4");
    QTest::newRow("line break in address")
        << "dev" << entry("abcd1234", {"1.2.3.4\nvictim,AAAAAAAA"});
    QTest::newRow("comma in address") << "dev" << entry("abcd1234", {"1.2.3.4,5.6.7.8"});
    // An empty address would leave a trailing comma, which parse drops (see "empty address
    // field"), so the entry would not read back.
    QTest::newRow("empty address") << "dev" << entry("abcd1234", {""});
}

void TestPasswordFileFormat::refusedEntries()
{
    QFETCH(QString, name);
    QFETCH(RememberedPassword, stored);

    // Refusal is signalled only by an empty array, not by an exception or error code.
    QCOMPARE(PasswordFile::line(name, stored), QByteArray());
}

// One entry that cannot be stored costs only its own line.
void TestPasswordFileFormat::serializeLeavesOutWhatCannotBeStored()
{
    PasswordFile::Entries entries;
    entries.insert("alpha", entry("aaaaaaaa", {"192.168.2.1"}));
    // The line break in this name would split the line, so serialize must skip just this entry.
    entries.insert("bad\nvictim", entry("bbbbbbbb"));
    entries.insert("zeta", entry("zzzzzzzz"));
    QStringList skipped;
    const QByteArray content = PasswordFile::serialize(entries, &skipped);
    // Only the two storable lines appear, in key order.
    QCOMPARE(content, QByteArray("alpha,aaaaaaaa,192.168.2.1\nzeta,zzzzzzzz\n"));
    QCOMPARE(skipped, QStringList{"bad\nvictim"});
    entries.remove("bad\nvictim");
    // With the skipped name removed, the written bytes parse back to exactly the remaining map.
    QCOMPARE(PasswordFile::parse(content), entries);
}

// The tests need no GUI, only an application object for Qt's test harness.
QTEST_GUILESS_MAIN(TestPasswordFileFormat)
#include "tst_passwordfileformat.moc"
