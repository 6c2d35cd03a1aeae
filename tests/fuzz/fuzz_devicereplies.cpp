// The password reply and the file acknowledgement: only their first byte
// counts, and an empty reply is neither an acceptance nor a receipt.
#include "fuzzcheck.h"
#include "replybytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray reply = FuzzCheck::bytes(data, size);
    const bool accepted = ReplyBytes::passwordAccepted(reply);
    const bool received = ReplyBytes::fileReceived(reply);
    FUZZ_CHECK(accepted == (!reply.isEmpty() && reply.at(0) == '1'));
    FUZZ_CHECK(received == (!reply.isEmpty() && reply.at(0) == char(0x01)));
    FUZZ_CHECK(!(accepted && received));
    if (!reply.isEmpty()) {
        FUZZ_CHECK(ReplyBytes::passwordAccepted(reply.left(1)) == accepted);
        FUZZ_CHECK(ReplyBytes::fileReceived(reply.left(1)) == received);
    }
    return 0;
}
