// The start-up every fuzz target shares; one that needs more of its own
// defines LLVMFuzzerInitialize itself and is added with OWN_INIT.
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzCheck::silenceQtMessages();
    return 0;
}
