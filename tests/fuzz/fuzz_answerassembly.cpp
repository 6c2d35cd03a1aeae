// Answer collection: chunks read in order, as the control link takes them,
// until the answer is whole, the device falls silent or the bound is hit.
//
// Input: the request's code byte, the first payload byte, the size bound
// (0 for the real one), the length of the answer held before, those bytes,
// then chunks, each a length byte and its bytes; an empty chunk is silence.
#include "answerassembly.h"
#include "fuzzcheck.h"
#include "replybytes.h"

namespace {

struct Reader
{
    const std::uint8_t *data;
    std::size_t size;
    std::size_t at = 0;

    bool atEnd() const { return at >= size; }
    int byte() { return atEnd() ? 0 : data[at++]; }
    QByteArray take(int count)
    {
        const std::size_t n = qMin<std::size_t>(std::size_t(count), size - qMin(at, size));
        QByteArray out = FuzzCheck::bytes(data + at, n);
        at += n;
        return out;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Reader in{data, size};
    const int codeByte = in.byte();
    const auto code = InstructionNum(codeByte);
    const QByteArray payload(1, char(in.byte()));
    const int boundByte = in.byte();
    const int bound = boundByte == 0 ? AnswerAssembly::kMaxBytes : boundByte;
    const QByteArray start = in.take(in.byte() % 16);

    const int known = AnswerAssembly::knownLength(code, payload);
    FUZZ_CHECK(known == 0 || (code == GetDeviceState && known == 61) ||
               (code == GetUsingPlayList && payload.at(0) == 0 && known == 5));

    AnswerAssembly assembly(code, known, start, bound);
    FUZZ_CHECK(assembly.answer() == start && assembly.room() == bound);

    qint64 given = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.take(in.byte());
        if (chunk.isEmpty())
            break;
        given += chunk.size();
        const QByteArray before = assembly.answer();
        const QByteArray taken = chunk.left(assembly.room());

        switch (assembly.add(chunk)) {
        case AnswerAssembly::Taken::Replaced:
            FUZZ_CHECK(ReplyBytes::isAnswerHead(taken, char(codeByte)));
            FUZZ_CHECK(assembly.answer() == taken);
            break;
        case AnswerAssembly::Taken::Appended:
            FUZZ_CHECK(code == ReadFile && !ReplyBytes::isAnswerHead(taken, char(codeByte)));
            FUZZ_CHECK(assembly.answer() == before + taken);
            break;
        case AnswerAssembly::Taken::Dropped:
            FUZZ_CHECK(code != ReadFile && !ReplyBytes::isAnswerHead(taken, char(codeByte)));
            FUZZ_CHECK(assembly.answer() == before);
            break;
        }

        // Never more kept or counted than given, and never past the bound.
        FUZZ_CHECK(assembly.received() == qMin<qint64>(given, bound));
        FUZZ_CHECK(assembly.answer().size() <= start.size() + assembly.received());
        FUZZ_CHECK(assembly.room() == bound - assembly.received() && assembly.room() >= 0);
        FUZZ_CHECK(assembly.isOverBound() == (assembly.received() >= bound));

        // Whole only with this request's head and the length it fixes; a
        // whole answer in one chunk is whole at once.
        const QByteArray &answer = assembly.answer();
        if (assembly.isWhole())
            FUZZ_CHECK(known > 0 && ReplyBytes::isAnswerHead(answer, char(codeByte)) &&
                       answer.size() >= known);
        if (known > 0 && ReplyBytes::isAnswerHead(taken, char(codeByte)) && taken.size() >= known)
            FUZZ_CHECK(assembly.isWhole());

        if (assembly.isWhole() || assembly.isOverBound())
            break;
    }
    return 0;
}
