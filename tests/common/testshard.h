#pragma once

#include <QByteArray>
#include <vector>

// One share of a test binary's functions and data rows, for a suite whose
// rows each wait long: ctest runs its shares side by side, each a process
// of its own. ORVANE_TEST_SHARD="I/N" picks share I (1 to N) of the
// functions and rows the binary lists (-datatags), shuffled by their names
// and dealt out to the N shares in turn; the arguments then name them as
// "function:tag". Without the variable, or with arguments given, the
// arguments stay as they are.
class TestShard final
{
public:
    TestShard(int argc, char *argv[]);
    TestShard(const TestShard &) = delete;
    TestShard &operator=(const TestShard &) = delete;

    int &argc() { return mArgc; }
    char **argv() { return mPointers.data(); }
    // Why the share could not be chosen (the variable is malformed, the
    // rows could not be listed, the share is empty); empty when it could.
    const QByteArray &error() const { return mError; }

private:
    std::vector<QByteArray> mArguments;
    std::vector<char *> mPointers;
    int mArgc = 0;
    QByteArray mError;
};
