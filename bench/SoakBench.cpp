// One window, 1000 rounds of File > "Open", three break points and "Generate
// Files", alternating between two generated recordings of different lengths
// and layouts. The resident set size is read from /proc/self/statm before the
// first round, after round 100 and after round 1000: a leak, or a table or
// grid that grows with every load, shows as growth between the last two.
//
//   cmake --build <dir> --target qs_bench_soak && <dir>/bench/qs_bench_soak
//
// The track files go to the system's temporary folder (TMPDIR=/dev/shm keeps
// the 1.8 GB of writes off the disk).

#include "core/document/CutPlan.h"
#include "export/Generation.h"
#include "export/TrackHeader.h"
#include "session/BreakControls.h"
#include "session/FormCreate.h"
#include "session/GenerateFiles.h"
#include "session/OpenReload.h"
#include "session/Session.h"
#include "tests/support/MemorySurface.h"
#include "tests/support/WavBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using qs::test::TempDir;
using qs::test::WavBuilder;
using qs::test::WavFormat;

double residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void soak(benchmark::State& state)
{
    TempDir dir;
    const std::string recordings[] = {(dir / "cd.wav").string(), (dir / "mono24.wav").string()};
    WavBuilder().tone(3.0).silence(1.0).tone(2.5).silence(0.5).tone(3.2).write(recordings[0]);
    WavBuilder(WavFormat{1, 1, 48000, 24, true}).tone(2.0).silence(2.0).tone(4.0).silence(1.0).tone(3.7).write(recordings[1]);
    const std::string out = dir.folder();

    qs::MemorySurface ui;
    qs::Session s(ui);
    qs::bindDocumentHandlers(ui, s);
    qs::FormCreate(s);

    const double atStart = residentKiB();
    double after100 = 0;
    int round = 0;
    for (auto _ : state) {
        ui.openAnswers.push_back(recordings[round % 2]);
        qs::Open1Click(s);
        qs::finishJobs(ui, s);
        for (int second : {2, 4, 7}) {
            ui.clickRow(second + 1);
            ui.moveSlider(qs::SliderId::TrackBar2, second * 37 - 200);
            qs::Button10Click(s);
        }
        ui.chooseOutputFolder(out);
        qs::Button3Click(s);
        qs::finishJobs(ui, s);
        if (!ui.messages.empty()) {
            state.SkipWithError(ui.messages.front().text.c_str());
            break;
        }
        // What the in-memory window records for tests (every progress value)
        // is no state of the program's: dropped, so it does not count.
        ui.progressHistory.clear();
        if (++round == 100)
            after100 = residentKiB();
    }
    const double after1000 = residentKiB();
    state.counters["rss_start_KiB"] = atStart;
    state.counters["rss_after_100_KiB"] = after100;
    state.counters["rss_after_1000_KiB"] = after1000;
    state.counters["growth_100_to_1000_KiB"] = after1000 - after100;
    std::printf("resident set: %.0f KiB at start, %.0f KiB after 100 rounds, %.0f KiB after %d rounds\n", atStart,
                after100, after1000, round);
}
BENCHMARK(soak)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
