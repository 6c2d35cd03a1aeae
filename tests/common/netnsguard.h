#pragma once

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
#define ORVANE_NETWORK_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QString why;                                                                               \
        if (!NetNsGuard::isIsolated(&why)) {                                                       \
            std::fprintf(stderr, "FAIL! network test outside its namespace: %s\n",                 \
                         qPrintable(why));                                                         \
            return 1;                                                                              \
        }                                                                                          \
        QTEST_MAIN_IMPL(TestObject)                                                                \
    }
