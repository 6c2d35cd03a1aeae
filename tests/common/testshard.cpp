#include "testshard.h"

#include <QHash>
#include <QList>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kVariable = "ORVANE_TEST_SHARD";
constexpr uint kShuffleSeed = 0x5eed;

// "I/N" with 1 <= I <= N.
bool parseShard(const QByteArray &text, int &index, int &count)
{
    const QList<QByteArray> parts = text.split('/');
    bool indexOk = false;
    bool countOk = false;
    if (parts.size() == 2) {
        index = parts.at(0).toInt(&indexOk);
        count = parts.at(1).toInt(&countOk);
    }
    return indexOk && countOk && count >= 1 && index >= 1 && index <= count;
}

// What this binary prints with -datatags, run as a child process.
bool dataTags(QByteArray &listing)
{
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    int fds[2];
    if (length <= 0 || ::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // The listing process must not shard itself.
    const QByteArray shard = qgetenv(kVariable);
    qunsetenv(kVariable);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl(self, self, "-datatags", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    qputenv(kVariable, shard);
    ::close(fds[1]);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0)
            listing.append(buffer, int(got));
    }
    ::close(fds[0]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The binary's functions and rows as QtTest names them on its command line,
// in the order it lists them: "function" or "function:tag".
bool listRows(QList<QByteArray> &rows)
{
    QByteArray all;
    if (!dataTags(all))
        return false;
    // "Class function" or "Class function tag words".
    for (const QByteArray &line : all.split('\n')) {
        const int classEnd = line.indexOf(' ');
        if (classEnd < 0)
            continue;
        const int functionEnd = line.indexOf(' ', classEnd + 1);
        if (functionEnd < 0)
            rows.append(line.mid(classEnd + 1));
        else
            rows.append(line.mid(classEnd + 1, functionEnd - classEnd - 1) + ':' +
                        line.mid(functionEnd + 1));
    }
    return !rows.isEmpty();
}

} // namespace

TestShard::TestShard(int argc, char *argv[])
{
    for (int i = 0; i < argc; ++i)
        mArguments.emplace_back(argv[i]);
    const QByteArray shard = qgetenv(kVariable);
    if (!shard.isEmpty() && argc == 1) {
        int index = 0;
        int count = 0;
        QList<QByteArray> rows;
        if (!parseShard(shard, index, count))
            mError = QByteArray(kVariable) + " is not I/N: " + shard;
        else if (!listRows(rows))
            mError = "the test functions could not be listed (-datatags)";
        // Dealt out in turn after a shuffle that depends only on the rows'
        // names: rows that repeat a pattern (a table of steps for each of
        // some cases, the last step the slowest) do not all land their
        // slowest step in one share.
        std::stable_sort(rows.begin(), rows.end(), [](const QByteArray &a, const QByteArray &b) {
            return qHash(a, kShuffleSeed) < qHash(b, kShuffleSeed);
        });
        for (int i = index - 1; mError.isEmpty() && i < rows.size(); i += count)
            mArguments.push_back(rows.at(i));
        if (mError.isEmpty() && mArguments.size() == 1)
            mError = "share " + shard + " holds no test function";
    }
    for (QByteArray &argument : mArguments)
        mPointers.push_back(argument.data());
    mPointers.push_back(nullptr);
    mArgc = int(mArguments.size());
}
