// orvane-cli's log text and its plain printing: whatever the device wrote,
// the terminal gets no control character but the line breaks.
#include "fuzzcheck.h"
#include "logtext.h"
#include "resultprinter.h"
#include "terminaltext.h"

#include <QJsonObject>

namespace {

bool holdsControl(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != u'\n') || (c >= 0x7F && c <= 0x9F) || TerminalText::isBidiControl(c))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray copy = FuzzCheck::bytes(data, size);
    const QString log = LogText::fromCopy(copy);
    FUZZ_CHECK(log.size() <= QString::fromUtf8(copy).size());
    const QStringList lines = ResultPrinter::plainLines(QJsonObject{
        {QStringLiteral("device"), QStringLiteral("192.168.2.1")}, {QStringLiteral("log"), log}});
    FUZZ_CHECK(lines.size() == 1);
    FUZZ_CHECK(!holdsControl(lines.first()));
    // One printed line for each line the device wrote.
    QString body = log;
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    FUZZ_CHECK(lines.first().count(QLatin1Char('\n')) == body.count(QLatin1Char('\n')));
    const QString single = TerminalText::escaped(log);
    FUZZ_CHECK(!single.contains(QLatin1Char('\n')) && !holdsControl(single));
    return 0;
}
