// The keyword-line parser over a 1 MB definition file of mixed plain and quoted lines, read the
// way the file readers read it: for each line the count, then every parameter with its key and
// trimmed value.

#include "utilities/parseunit.h"

#include "testenv.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Skin-like plain lines and library-like quoted lines, about 1 MB in all, written to a file and
// read back as lines.
const std::vector<QByteArray>& DefinitionLines() {
    // Built once on the first call and shared by both benchmarks.
    static const std::vector<QByteArray> lines = [] {
        QByteArray content;
        // Adds lines until the content reaches at least 1 MiB, cycling through five shapes by i %
        // 5.
        for (int i = 0; content.size() < 1024 * 1024; ++i) {
            const QByteArray n = QByteArray::number(i);
            switch (i % 5) {
            case 0:
                content += "button(name=play" + n + ",x=" + n + ",y=20,w=32,h=32,img=play.bmp)\n";
                break;
            case 1:
                // The quoted parameters contain commas and spaces inside the quotes.
                content += "nm(\"/media/music/Artist " + n +
                           " - Album/01 Track, part 1.mp3\",du=245.3,\"ti=Title, with comma\","
                           "ar=Artist " +
                           n + ",ye=1999)\n";
                break;
            case 2:
                content += "# comment line " + n + "\n";
                break;
            case 3:
                // Spaces around = and the commas give the trimmed values work to do.
                content += "text(x = 10 , y = " + n + " , color=FF8000, font=Sans,size=12)\n";
                break;
            default:
                content += "chapter(\"" + n + ". The beginning, again\"," + n + "000,1)\n";
                break;
            }
        }
        // Written to a file and read back, so the lines come from disk like the readers' input.
        const QString path = testenv::NewFolder(QStringLiteral("bench")) + "library.qvl";
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.write(content);
        out.close();
        QFile in(path);
        std::vector<QByteArray> read;
        if (in.open(QIODevice::ReadOnly))
            for (const QByteArray& line : in.readAll().split('\n'))
                if (IsParamLine(line)) read.push_back(line);
        return read;
    }();
    return lines;
}

void BM_ReadKeywordLinesAnsi(benchmark::State& state) {
    const std::vector<QByteArray>& lines = DefinitionLines();
    // Bytes are the summed line lengths, counted once before timing.
    std::int64_t bytes = 0;
    for (const QByteArray& line : lines) bytes += line.size();
    for (auto _ : state) {
        for (const QByteArray& line : lines) {
            const int count = GetParamCountA(line);
            // Parameters are numbered from 1 to count.
            for (int i = 1; i <= count; ++i) {
                const QByteArray param = GetParamA(i, line, false);
                benchmark::DoNotOptimize(ParamKey(param));
                benchmark::DoNotOptimize(ParamValueA(param, true));
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_ReadKeywordLinesAnsi)->Unit(benchmark::kMillisecond);

void BM_ReadKeywordLinesWide(benchmark::State& state) {
    std::vector<QString> lines;
    std::int64_t bytes = 0;
    for (const QByteArray& line : DefinitionLines()) {
        // The conversion to QString happens before timing. Bytes are counted from the UTF-8 lines,
        // so MB/s compares with the ANSI benchmark.
        lines.push_back(QString::fromUtf8(line));
        bytes += line.size();
    }
    for (auto _ : state) {
        for (const QString& line : lines) {
            const int count = GetParamCount(line);
            // This loop reads only the values; ParamKey is not called.
            for (int i = 1; i <= count; ++i)
                benchmark::DoNotOptimize(ParamValue(GetParam(i, line, false), true));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_ReadKeywordLinesWide)->Unit(benchmark::kMillisecond);

} // namespace
