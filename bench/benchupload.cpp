// Upload throughput and memory: SocketManager::sendFileToHost against a plain
// socket copy of the same bytes, for growing file sizes.
//
//   orvane-bench-upload [size-MiB ...]      (default: 64 512)
//
// Both uploads go to a local peer on 127.0.0.1 that discards the content and
// acknowledges each file. Run it through scripts/bench-upload.sh.

#include "discardpeer.h"
#include "socketmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Binary mebibyte: sizes given on the command line are multiplied by it, and rates are divided by
// it.
constexpr qint64 kMiB = 1024 * 1024;

// Peak and current resident set of this process, in MiB.
void memory(double *peak, double *current)
{
    *peak = *current = -1;
    // The Linux process status file gives its VmHWM and VmRSS lines in kB, so dividing by 1024
    // yields MiB; if it cannot be opened, both outputs stay -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // simplified() collapses runs of spaces and tabs, so "VmHWM:   524288 kB" splits into
        // three parts, and the second reads as 524288 kB, which is 512.0 MiB.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts.at(0) == "VmHWM:")
            *peak = parts.at(1).toDouble() / 1024.0;
        else if (parts.at(0) == "VmRSS:")
            *current = parts.at(1).toDouble() / 1024.0;
    }
}

// CPU time (user and system) of the calling thread, in seconds: the peer's
// thread is left out.
double threadCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    // Seconds and microseconds of user and system time are added separately, then joined into one
    // fractional number of seconds.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run
{
    double rate = 0;      // MiB/s
    double cpuPerGiB = 0; // CPU seconds per GiB sent
};

Run printLine(const char *what, qint64 bytes, qint64 nsecs, double cpu, int result)
{
    double peak = 0, current = 0;
    // Peak RSS is the process-wide high-water mark and never drops, so a large run raises it for
    // every later line.
    memory(&peak, &current);
    const double seconds = double(nsecs) / 1e9;
    // Rate is MiB per wall-clock second, and CPU is scaled to one GiB: 512 MiB sent in 2 s gives
    // 256 MiB/s, and 0.25 s of CPU for that 0.5 GiB gives 0.5 s/GiB.
    const Run run{double(bytes) / kMiB / seconds, cpu / (double(bytes) / (1024.0 * kMiB))};
    std::printf("  %-18s %9.1f MiB/s  %7.2f s  CPU %6.3f s/GiB  result %d  peak RSS %7.1f MiB  "
                "RSS %7.1f MiB\n",
                what, run.rate, seconds, run.cpuPerGiB, result, peak, current);
    std::fflush(stdout);
    return run;
}

bool makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // One MiB of pseudo-random bytes from a xorshift generator is built once and written
    // repeatedly; the last write is cut short so the file is exactly size bytes, and any short
    // write reports failure.
    QByteArray block(int(kMiB), Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char &c : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    for (qint64 left = size; left > 0; left -= block.size()) {
        const qint64 n = qMin<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
    }
    return true;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // send may take only part of the buffer, so the loop advances by what was taken;
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, and a zero
        // return also counts as failure.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The same bytes on the wire, written with a plain blocking loop.
int rawCopy(const QString &path, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return 6;
    const QByteArray name = path.section(QLatin1Char('/'), -1).toUtf8();
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const qint64 size = ::lseek(in, 0, SEEK_END);
    ::lseek(in, 0, SEEK_SET);
    // Byte 0 is the command 0x01, bytes 1 to 8 hold the big-endian total of the two 8-byte lengths
    // plus name plus content, and bytes 9 to 16 hold the name length; for "upload-64.bin" and 64
    // MiB, the total is 16 + 13 + 67108864 = 67108893.
    QByteArray header(17, '\0');
    header[0] = 0x01;
    qToBigEndian<quint64>(quint64(16 + name.size() + size), header.data() + 1);
    qToBigEndian<quint64>(quint64(name.size()), header.data() + 9);
    header += name;
    int result = writeAll(fd, header.constData(), size_t(header.size())) ? 0 : 6;
    std::vector<char> buffer(256 * 1024);
    ssize_t n = 0;
    // Content is streamed in 256 KiB reads until end of file; a failed send sets result 6, which
    // stops the loop.
    while (result == 0 && (n = ::read(in, buffer.data(), buffer.size())) > 0) {
        if (!writeAll(fd, buffer.data(), size_t(n)))
            result = 6;
    }
    char ack = 0;
    // The result is 0 on success, 6 for a failed connect or send, and 5 for a missing or wrong
    // one-byte acknowledgement.
    if (result == 0 && (::recv(fd, &ack, 1, 0) != 1 || ack != 0x01))
        result = 5;
    ::close(in);
    ::close(fd);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    QList<qint64> sizes;
    for (const QString &arg : app.arguments().mid(1)) {
        bool ok = false;
        const qint64 mib = arg.toLongLong(&ok);
        // Any argument that is not a positive whole number of MiB ends the run with status 2.
        if (!ok || mib <= 0) {
            std::fprintf(stderr, "usage: orvane-bench-upload [size-MiB ...]\n");
            return 2;
        }
        sizes << mib;
    }
    if (sizes.isEmpty())
        sizes = {64, 512};
    // Ascending order means the peak RSS printed after each size comes from the largest file
    // handled so far.
    std::sort(sizes.begin(), sizes.end());

    DiscardPeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    SocketManager *link = SocketManager::getInstance();

    double peak = 0, current = 0;
    memory(&peak, &current);
    std::printf("start: peak RSS %.1f MiB, RSS %.1f MiB\n", peak, current);
    int failures = 0;
    for (const qint64 mib : qAsConst(sizes)) {
        const QString path = dir.filePath(QStringLiteral("upload-%1.bin").arg(mib));
        if (!makeFile(path, mib * kMiB)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("file of %lld MiB\n", static_cast<long long>(mib));

        QElapsedTimer timer;
        timer.start();
        // Both timers start before connecting, so connection setup is part of each measured
        // upload, for the raw copy as well.
        double cpu = threadCpuSeconds();
        link->connectToFilePort(QStringLiteral("127.0.0.1"), peer.port());
        QFile file(path);
        const int sent = link->sendFileToHost(file);
        const Run ours = printLine("sendFileToHost", mib * kMiB, timer.nsecsElapsed(),
                                   threadCpuSeconds() - cpu, sent);

        timer.start();
        cpu = threadCpuSeconds();
        const int raw = rawCopy(path, peer.port());
        const Run plain = printLine("raw socket copy", mib * kMiB, timer.nsecsElapsed(),
                                    threadCpuSeconds() - cpu, raw);
        // A first figure above 1 means sendFileToHost moves bytes faster; a second above 1 means
        // it spends more CPU per GiB than the raw copy.
        std::printf("  against the raw copy: %.2f x its rate, %.2f x its CPU per GiB\n",
                    ours.rate / plain.rate, ours.cpuPerGiB / plain.cpuPerGiB);

        // Each size adds 0, 1 or 2 failures, and any failure makes the exit status 1.
        failures += (sent != 0) + (raw != 0);
        QFile::remove(path);
    }
    return failures == 0 ? 0 : 1;
}
