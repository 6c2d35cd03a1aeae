// Device text made ready to stand among the program's own words.
#include "devicetext.h"
#include "fuzzcheck.h"

#include <QVector>

namespace {

// Unicode's explicit directional embeddings and overrides (U+202A..U+202E)
// and isolates (U+2066..U+2069): the only code points of those classes,
// listed here rather than read from the same tables the code reads.
bool isExplicitControl(uint c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(FuzzCheck::bytes(data, size));
    const QString shown = DeviceText::isolated(text);
    QVector<uint> points = shown.toUcs4();
    // At most one isolate, wrapping the whole text.
    if (shown != text && !points.isEmpty() && points.first() == 0x2068) {
        FUZZ_CHECK(points.last() == 0x2069);
        points = points.mid(1, points.size() - 2);
    }
    bool controls = false;
    for (const uint c : text.toUcs4())
        controls = controls || isExplicitControl(c);
    if (shown != text || controls) {
        for (const uint c : points)
            FUZZ_CHECK(!isExplicitControl(c));
    }
    // Nothing but the controls goes, and the rest keeps its order.
    QString kept;
    for (const uint c : text.toUcs4()) {
        if (!isExplicitControl(c))
            kept += QString::fromUcs4(&c, 1);
    }
    if (shown != text)
        FUZZ_CHECK(QString::fromUcs4(points.constData(), points.size()) == kept);
    // Applied twice it changes nothing more.
    FUZZ_CHECK(DeviceText::isolated(shown) == shown);
    return 0;
}
