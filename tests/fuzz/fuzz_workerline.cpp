// The parent's reading of a worker's JSON line, and the printing of the
// result it carries.
#include "fuzzcheck.h"
#include "resultprinter.h"
#include "terminaltext.h"
#include "workerline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const WorkerLine line = WorkerLine::read(FuzzCheck::bytes(data, size));
    if (line.kind == WorkerLine::Kind::Unknown)
        return 0;
    FUZZ_CHECK(!line.object.isEmpty());
    if (line.kind == WorkerLine::Kind::Result)
        FUZZ_CHECK(!line.object.contains(QStringLiteral("event")));
    // Whatever a worker claims, its result prints as text only.
    for (const QString &printed : ResultPrinter::plainLines(line.object)) {
        for (const QChar ch : printed) {
            const char16_t c = ch.unicode();
            FUZZ_CHECK((c >= 0x20 || c == u'\n') && !(c >= 0x7F && c <= 0x9F) &&
                       !TerminalText::isBidiControl(c));
        }
    }
    return 0;
}
