// The search over the largest catalogue the commands can build: 16,381 rows (header
// included) and 254 columns (column 0 included), every data cell an 8-character text.
//
//   search_bench                         Google Benchmark runs
//   search_bench --export-tsv=FILE       writes the data rows as TAB-separated lines
//                                        (LF ends), for comparing with grep
//   search_bench --count=NEEDLE          one all-at-once search: prints the number of
//                                        matching rows and the milliseconds it took
//
// Row r holds "R" and r in seven digits in column 1, "Helsinki" in column 100 of every
// 500th row, and pseudo-random letters and digits everywhere else.

#include "platform/gridmodel.h"
#include "search/matcher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 16381;
constexpr int kCols = 254;

const GridModel& catalogue() {
    static std::unique_ptr<GridModel> st = [] {
        auto g = std::make_unique<GridModel>();
        GridModel::BulkUpdate bulk(*g);
        g->setCols(kCols);
        g->setRows(kRows);
        static const char kAlnum[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        uint64_t seed = 88172645463325252ull;
        char text[9] = {};
        for (int c = 1; c < kCols; ++c) {
            std::snprintf(text, sizeof text, "S%07d", c);
            g->setCell(c, 0, text);
        }
        for (int r = 1; r < kRows; ++r) {
            std::snprintf(text, sizeof text, "R%07d", r);
            g->setCell(1, r, text);
            for (int c = 2; c < kCols; ++c) {
                if (c == 100 && r % 500 == 0) {
                    g->setCell(c, r, "Helsinki");
                    continue;
                }
                for (int k = 0; k < 8; ++k) {
                    seed ^= seed << 13;
                    seed ^= seed >> 7;
                    seed ^= seed << 17;
                    text[k] = kAlnum[seed % 62];
                }
                g->setCell(c, r, std::string_view(text, 8));
            }
        }
        return g;
    }();
    return *st;
}

// All at once, a needle found in 32 rows.
void BM_AllAtOnceFew(benchmark::State& state) {
    const GridModel& st = catalogue();
    GridModel results;
    for (auto _ : state)
        benchmark::DoNotOptimize(collectAllAtOnce(st, "helsinki", results));
    state.counters["rows"] = collectAllAtOnce(st, "helsinki", results);
}
BENCHMARK(BM_AllAtOnceFew)->Unit(benchmark::kMillisecond);

// All at once, a needle found nowhere: the whole catalogue is read.
void BM_AllAtOnceNone(benchmark::State& state) {
    const GridModel& st = catalogue();
    GridModel results;
    for (auto _ : state)
        benchmark::DoNotOptimize(collectAllAtOnce(st, "#ei ole#", results));
}
BENCHMARK(BM_AllAtOnceNone)->Unit(benchmark::kMillisecond);

// All at once, a needle found in every row: the whole catalogue is copied.
void BM_AllAtOnceEvery(benchmark::State& state) {
    const GridModel& st = catalogue();
    GridModel results;
    for (auto _ : state)
        benchmark::DoNotOptimize(collectAllAtOnce(st, "r00", results));
    state.counters["rows"] = collectAllAtOnce(st, "r00", results);
}
BENCHMARK(BM_AllAtOnceEvery)->Unit(benchmark::kMillisecond);

// Find-next's scan to "Ei löytynyt!": every start position of every row, blank
// separators. The first byte is a common letter, so most cells hold candidates.
void BM_FindNextScanLetter(benchmark::State& state) {
    const GridModel& st = catalogue();
    for (auto _ : state) {
        size_t found = 0;
        for (int r = 1; r < st.rows(); ++r)
            found += matchPositions(st, r, "e#", kFindNextSeparator).size();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindNextScanLetter)->Unit(benchmark::kMillisecond);

// The same with a first byte that no cell holds.
void BM_FindNextScanRare(benchmark::State& state) {
    const GridModel& st = catalogue();
    for (auto _ : state) {
        size_t found = 0;
        for (int r = 1; r < st.rows(); ++r)
            found += matchPositions(st, r, "#e", kFindNextSeparator).size();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindNextScanRare)->Unit(benchmark::kMillisecond);

int exportTsv(const char* path) {
    const GridModel& st = catalogue();
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (int r = 1; r < st.rows(); ++r) {
        line.clear();
        for (int c = 1; c < st.cols(); ++c) {
            if (c > 1)
                line += '\t';
            line += st.cell(c, r);
        }
        line += '\n';
        out << line;
    }
    return out ? 0 : 1;
}

int countOnce(const char* needle) {
    const GridModel& st = catalogue();
    GridModel results;
    const auto start = std::chrono::steady_clock::now();
    const int found = collectAllAtOnce(st, needle, results);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%d %.1f\n", found, took.count());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--export-tsv=", 13) == 0)
            return exportTsv(argv[i] + 13);
        if (std::strncmp(argv[i], "--count=", 8) == 0)
            return countOnce(argv[i] + 8);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
