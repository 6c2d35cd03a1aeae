/*
 * Data-driven tests for SearchAnswer, in two groups. The parse rows feed raw answer bytes to
 * SearchAnswer::parse and expect whether the answer is usable, plus the name and address it fills
 * in. The rememberable rows give isRememberable a ready name and address and expect a yes or no.
 * Together they show a split: names and addresses with commas, line breaks or control characters
 * still parse and are listed, but isRememberable refuses them. Every parse row also checks that a
 * password already in the item is cleared.
 */
#include "searchanswer.h"

#include <QtTest>

// Decoding one search answer from its bytes, and the names and addresses
// whose password is not remembered because they could break a line of
// "password.txt".
namespace {

// Bytes of a literal with zero bytes inside.
template <int N> QByteArray bytes(const char (&text)[N])
{
    // N - 1 drops the literal's own terminating null but keeps any zero bytes inside it, which
    // QByteArray(const char*) would stop at. For example, "ab\0c" is a 5-char array and gives 4
    // bytes.
    return QByteArray(text, N - 1);
}

} // namespace

class TestSearchAnswer : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void rememberable_data();
    void rememberable();
};

void TestSearchAnswer::parse_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");

    QTest::newRow("device answer")
        << QByteArray("HTTP/1.1 200 OK\r\nSERVER:ORV_63M_A\r\nST: ssdp:orvane_client\r\n"
                      "LOCATION:192.168.2.1\r\n\r\n")
        << true << "ORV_63M_A"
        << "192.168.2.1";
    // Everything after the colon is kept as it is, including the leading space, and the UTF-8
    // bytes are decoded into the expected QString.
    QTest::newRow("spaces and UTF-8 kept")
        << QByteArray("SERVER: Ger\xC3\xA4t 1\r\nLOCATION:192.168.2.1") << true
        << QString::fromUtf8(" Ger\xC3\xA4t 1") << "192.168.2.1";
    QTest::newRow("CR LF ends the name")
        << QByteArray("SERVER:x\r\ny,z\r\nLOCATION:192.168.2.1") << true << "x"
        << "192.168.2.1";
    // Only bytes() puts a real zero byte into this answer. The expected "dev" shows that the
    // second SERVER field after the zero is never read.
    QTest::newRow("zero byte ends the answer")
        << bytes("SERVER:dev\r\nLOCATION:192.168.2.1\0\r\nSERVER:other") << true << "dev"
        << "192.168.2.1";
    // An invalid byte does not make the answer unusable; it decodes to U+FFFD.
    QTest::newRow("invalid UTF-8 becomes replacement characters")
        << QByteArray("SERVER:d\xFFv\r\nLOCATION:192.168.2.1") << true
        << QString::fromUtf16(u"d\uFFFDv") << "192.168.2.1";

    // Listed as they come (the window and orvane-cli show them escaped);
    // only remembering their password is refused.
    QTest::newRow("comma in name")
        << QByteArray("SERVER:a,b\r\nLOCATION:192.168.2.1") << true << "a,b"
        << "192.168.2.1";
    QTest::newRow("LF in name") << QByteArray("SERVER:dev\nvictim,AAAAAAAA\r\nLOCATION:192.168.2.1")
                                << true << "dev\nvictim,AAAAAAAA"
                                << "192.168.2.1";
    QTest::newRow("lone CR in name")
        << QByteArray("SERVER:a\rb\r\nLOCATION:192.168.2.1") << true << "a\rb"
        << "192.168.2.1";
    QTest::newRow("escape sequence in name")
        << QByteArray("SERVER:a\x1b[2J\r\nLOCATION:192.168.2.1") << true << "a\x1b[2J"
        << "192.168.2.1";
    QTest::newRow("C1 control in name") << QByteArray("SERVER:a\xC2\x85\r\nLOCATION:192.168.2.1")
                                        << true << QString::fromUtf16(u"a\u0085") << "192.168.2.1";
    QTest::newRow("comma in address")
        << QByteArray("SERVER:dev\r\nLOCATION:1.2.3.4,5.6.7.8") << true << "dev"
        << "1.2.3.4,5.6.7.8";
    // An empty name makes the whole answer unusable, and both fields are expected empty even
    // though a LOCATION is present.
    QTest::newRow("empty name") << QByteArray("SERVER:\r\nLOCATION:192.168.2.1") << false << ""
                                << "";
    QTest::newRow("no address") << QByteArray("SERVER:dev\r\n") << false << ""
                                << "";
}

void TestSearchAnswer::parse()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, usable);
    QFETCH(QString, name);
    QFETCH(QString, address);

    DeviceItem item;
    item.password = QStringLiteral("leftover");
    QCOMPARE(SearchAnswer::parse(answer, item), usable);
    QCOMPARE(item.name, name);
    QCOMPARE(item.address, address);
    QVERIFY(item.password.isEmpty());
}

void TestSearchAnswer::rememberable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("rememberable");

    QTest::newRow("plain") << "ORV_63M_A"
                           << "192.168.2.1" << true;
    QTest::newRow("spaces and UTF-8")
        << QString::fromUtf8(" Ger\xC3\xA4t 1") << "192.168.2.1" << true;
    QTest::newRow("comma in name") << "a,b"
                                   << "192.168.2.1" << false;
    // A line feed would start a new line in the stored file, so it is refused here although parse
    // keeps it.
    QTest::newRow("LF plants a line") << "dev\nvictim,AAAAAAAA"
                                      << "192.168.2.1" << false;
    QTest::newRow("tab in name") << "a\tb"
                                 << "192.168.2.1" << false;
    // DEL and the C1 control below are refused as well, not only ASCII control characters below
    // space.
    QTest::newRow("DEL in name") << "a\x7F"
                                 << "192.168.2.1" << false;
    QTest::newRow("C1 control in name") << QString::fromUtf16(u"a\u0085") << "192.168.2.1" << false;
    QTest::newRow("comma in address") << "dev"
                                      << "1.2.3.4,5.6.7.8" << false;
    QTest::newRow("LF in address") << "dev"
                                   << "1.2.3.4\nx" << false;
}

void TestSearchAnswer::rememberable()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(bool, rememberable);
    // The password is empty, so only the name and address decide the result.
    QCOMPARE(SearchAnswer::isRememberable(DeviceItem{name, address, QString()}), rememberable);
}

QTEST_GUILESS_MAIN(TestSearchAnswer)
#include "tst_searchanswer.moc"
