// Throughput of the MD5 digest and the skin-package checksum on 64 MB, and of the system's md5sum
// on the same bytes in a file, for comparison.

#include "utilities/checksums.h"
#include "utilities/md5unit.h"

#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

constexpr qsizetype BufferSize = 64 * 1024 * 1024;

const QByteArray& Buffer() {
    static const QByteArray buffer = [] {
        // Qt::Uninitialized skips zero-filling. The loop then writes every byte, since 64 MiB is a
        // multiple of 8.
        QByteArray bytes(BufferSize, Qt::Uninitialized);
        // The fixed seed makes the contents the same in every run.
        std::mt19937_64 random(64);
        for (qsizetype i = 0; i + 8 <= bytes.size(); i += 8) {
            const std::uint64_t value = random();
            std::memcpy(bytes.data() + i, &value, 8);
        }
        return bytes;
    }();
    return buffer;
}

const QString& BufferFile() {
    // Written once, on first use, into a fresh bench folder. An empty path marks a failed open or
    // a short write, and BM_Md5FileVersusMd5sum checks for it before running.
    static const QString path = [] {
        const QString file =
            testenv::NewFolder(QStringLiteral("bench")) + QStringLiteral("data.bin");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(Buffer()) != Buffer().size())
            return QString();
        return file;
    }();
    return path;
}

double MegabytesPerSecond(qint64 nanoseconds) {
    // MiB per second for the whole buffer: 64 MiB in 500,000,000 ns gives 128. A zero or negative
    // time gives 0 instead of a division by zero.
    return nanoseconds > 0 ? double(BufferSize) / (1024.0 * 1024.0) / (double(nanoseconds) / 1e9)
                           : 0;
}

void BM_Md5(benchmark::State& state) {
    const QByteArray& data = Buffer();
    // DoNotOptimize keeps each digest from being discarded.
    for (auto _ : state) benchmark::DoNotOptimize(MD5StringHex(data));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State& state) {
    const QByteArray& data = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(CalcCrc32(data.constData(), data.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

// One run: MD5FileHex and md5sum over the same file (in the page cache after the first read),
// each timed by wall clock; the counters are MB/s and ours ÷ md5sum.
void BM_Md5FileVersusMd5sum(benchmark::State& state) {
    const QString& file = BufferFile();
    if (file.isEmpty()) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    // Lower-cased so it compares with md5sum's lower-case hex, and with MD5FileHex's result after
    // that result is lower-cased too.
    const QByteArray expected = MD5StringHex(Buffer()).toLower();
    qint64 oursNs = 0, theirsNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray ours = MD5FileHex(file);
        oursNs += timer.nsecsElapsed();

        QProcess md5sum;
        timer.restart();
        md5sum.start(QStringLiteral("md5sum"), {file});
        // A 60 s limit. A timeout or a nonzero exit code skips the benchmark.
        const bool finished = md5sum.waitForFinished(60000);
        theirsNs += timer.nsecsElapsed();
        if (!finished || md5sum.exitCode() != 0) {
            state.SkipWithError("md5sum did not run");
            return;
        }
        // md5sum prints the digest followed by the file name, hence the prefix test. Both digests
        // must match the one computed from memory.
        if (!md5sum.readAllStandardOutput().startsWith(expected) || ours.toLower() != expected) {
            state.SkipWithError("the digests differ");
            return;
        }
    }
    // Average time per run: the total divided by the iteration count, which is fixed at 5.
    const double ours = MegabytesPerSecond(oursNs / std::int64_t(state.iterations()));
    const double theirs = MegabytesPerSecond(theirsNs / std::int64_t(state.iterations()));
    state.counters["MD5FileHex_MBps"] = ours;
    state.counters["md5sum_MBps"] = theirs;
    // Above 1 means MD5FileHex read the file faster than md5sum; 0 if md5sum's rate is 0.
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_Md5FileVersusMd5sum)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
