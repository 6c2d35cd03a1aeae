// Head recognition: whether an answer chunk belongs to the request with the
// code in the input's first byte.
#include "fuzzcheck.h"
#include "replybytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char code = char(data[0]);
    const QByteArray chunk = FuzzCheck::bytes(data + 1, size - 1);
    const bool head = ReplyBytes::isAnswerHead(chunk, code);
    FUZZ_CHECK(head == (chunk.size() >= 3 && quint8(chunk.at(0)) == 0x35 &&
                        quint8(chunk.at(1)) == 0xA4 && chunk.at(2) == code));
    // What follows the head never changes the verdict.
    if (chunk.size() >= 3)
        FUZZ_CHECK(ReplyBytes::isAnswerHead(chunk.left(3), code) == head);
    return 0;
}
