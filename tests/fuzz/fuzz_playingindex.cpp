// The playing index in a GetUsingPlayList answer.
#include "fuzzcheck.h"
#include "playlistmanager.h"
#include "playlistresult.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = FuzzCheck::bytes(data, size);
    // A marker value, so a refused answer can be seen to leave the index as the caller passed it.
    int index = 12345;
    const int ret = PlayListManager::playingIndexFromAnswer(answer, index);
    // Bytes after the three-byte head. A 4-byte answer carries one signed byte at offset 3, a
    // 5-byte one a 16-bit value at 3 and 4, and every other length is refused.
    const int value = answer.size() - 3;
    FUZZ_CHECK((ret == PlayListResult::Ok) == (value == 1 || value == 2));
    if (ret != PlayListResult::Ok) {
        // A refused answer leaves the caller's index alone.
        FUZZ_CHECK(index == 12345);
        FUZZ_CHECK(ret == PlayListResult::BadAnswer);
    } else if (value == 1) {
        FUZZ_CHECK(index >= -128 && index <= 127);
        FUZZ_CHECK(index == int(qint8(answer.at(3))));
    } else {
        FUZZ_CHECK(index >= -32768 && index <= 32767);
        // Only the low 16 bits are compared. For example, bytes FF FE read as -2, whose low 16
        // bits are 0xFFFE.
        FUZZ_CHECK((index & 0xFFFF) == ((quint8(answer.at(3)) << 8) | quint8(answer.at(4))));
    }
    return 0;
}
