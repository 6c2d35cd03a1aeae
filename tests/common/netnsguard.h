#pragma once

#include "testshard.h"

#include <QString>
#include <QtTest>
#include <cstdio>

namespace NetNsGuard {

// True only inside the private namespace that tests/netns-run.sh makes:
// no interface but lo, and the devices' default addresses local.
bool isIsolated(QString *why);

} // namespace NetNsGuard

// Main for every test that opens a socket: refuses to run, before anything
// is bound or sent, when the network around it is not the test namespace.
// Runs one share of its rows when ctest asks for it (TestShard).
#define ORVANE_NETWORK_TEST_MAIN(TestObject)                                                       \
    int main(int givenArgc, char *givenArgv[])                                                     \
    {                                                                                              \
        QString why;                                                                               \
        if (!NetNsGuard::isIsolated(&why)) {                                                       \
            std::fprintf(stderr, "FAIL! network test outside its namespace: %s\n",                 \
                         qPrintable(why));                                                         \
            return 1;                                                                              \
        }                                                                                          \
        TestShard shard(givenArgc, givenArgv);                                                     \
        if (!shard.error().isEmpty()) {                                                            \
            std::fprintf(stderr, "FAIL! %s\n", shard.error().constData());                         \
            return 1;                                                                              \
        }                                                                                          \
        int &argc = shard.argc();                                                                  \
        char **argv = shard.argv();                                                                \
        QTEST_MAIN_IMPL(TestObject)                                                                \
    }
