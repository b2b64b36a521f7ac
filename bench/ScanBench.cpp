// The load of a one-hour CD recording (header, silence pass, both grids)
// against `sox FILE -n stat` reading the same file in full.
//
//   cmake --build <dir> --target qs_bench_scan && <dir>/bench/qs_bench_scan
//
// The pass probes one frame per loud second and about a hundred around each
// quiet one, so it reads a few kilobytes where sox reads 635 MB. Both runs see
// the file warm in the page cache: the file was just written.

#include "session/FormCreate.h"
#include "session/OpenReload.h"
#include "session/Session.h"
#include "tests/support/MemorySurface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr int kSeconds = 3600;
constexpr int kTrackSeconds = 237; // then a 3-second gap: one track every 4 minutes
constexpr int kGapSeconds = 3;

void putLe(std::vector<char>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

// One second of a stereo 16-bit sine at a whole number of hertz: it repeats
// exactly every second, so a track is this buffer written again and again.
std::vector<char> toneSecond(int hz)
{
    std::vector<char> second;
    second.reserve(kRate * 4);
    for (int i = 0; i < kRate; ++i) {
        const double v = 0.4 * 32767.0 * std::sin(2.0 * std::numbers::pi * hz * i / kRate);
        const auto s = static_cast<uint32_t>(static_cast<int32_t>(std::lround(v)));
        putLe(second, s, 2);
        putLe(second, s, 2);
    }
    return second;
}

// Fifteen tracks of tone with quiet gaps between them, 635 MB of audio.
void writeHour(const fs::path& path)
{
    const uint32_t dataBytes = uint32_t{kSeconds} * kRate * 4;
    std::vector<char> head;
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    putLe(head, 36 + dataBytes, 4);
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(head, 16, 4);
    putLe(head, 1, 2);          // PCM
    putLe(head, 2, 2);          // stereo
    putLe(head, kRate, 4);
    putLe(head, kRate * 4, 4);  // bytes per second
    putLe(head, 4, 2);          // block align
    putLe(head, 16, 2);         // bits
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    putLe(head, dataBytes, 4);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    const std::vector<char> quiet(kRate * 4, 0);
    int track = 0;
    std::vector<char> tone = toneSecond(330);
    for (int s = 0; s < kSeconds; ++s) {
        const int inCycle = s % (kTrackSeconds + kGapSeconds);
        if (inCycle == 0 && s > 0)
            tone = toneSecond(330 + 20 * ++track);
        const std::vector<char>& second = inCycle < kTrackSeconds ? tone : quiet;
        out.write(second.data(), static_cast<std::streamsize>(second.size()));
    }
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

struct Recording {
    Recording()
    {
        folder = fs::temp_directory_path() / ("quillstone-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        path = folder / "hour.wav";
        writeHour(path);
    }
    ~Recording()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder, path;
};

const Recording& recording()
{
    static const Recording r;
    return r;
}

// Best seconds per iteration of each side, for the ratio printed at the end.
double g_scanSeconds = 0.0;
double g_soxSeconds = 0.0;

void keepBest(double& best, double seconds)
{
    if (best == 0.0 || seconds < best)
        best = seconds;
}

void BM_LoadScan(benchmark::State& state)
{
    const std::string path = recording().path.string();
    qs::MemorySurface ui;
    qs::Session session(ui);
    qs::bindDocumentHandlers(ui, session);
    qs::FormCreate(session);
    for (auto _ : state) {
        const auto start = Clock::now();
        ui.openAnswers.push_back(path);
        qs::Open1Click(session);
        qs::finishJobs(ui, session);
        keepBest(g_scanSeconds, std::chrono::duration<double>(Clock::now() - start).count());
        if (!ui.messages.empty()) {
            state.SkipWithError(ui.messages.front().text.c_str());
            return;
        }
    }
    state.counters["seconds_listed"] = session.doc.secondRowCount - 1;
}
BENCHMARK(BM_LoadScan)->Unit(benchmark::kMillisecond);

void BM_SoxStat(benchmark::State& state)
{
    const std::string command = "sox '" + recording().path.string() + "' -n stat 2>/dev/null";
    for (auto _ : state) {
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (status != 0) {
            state.SkipWithError("sox failed (is it installed?)");
            return;
        }
        state.SetIterationTime(seconds);
        keepBest(g_soxSeconds, seconds);
    }
    if (g_scanSeconds > 0.0)
        state.counters["x_load_scan"] = g_soxSeconds / g_scanSeconds;
}
BENCHMARK(BM_SoxStat)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    recording(); // written once, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_scanSeconds > 0.0 && g_soxSeconds > 0.0)
        std::printf("load+scan %.1f ms, sox stat %.1f ms (best runs): sox takes %.0f times as long\n",
                    g_scanSeconds * 1e3, g_soxSeconds * 1e3, g_soxSeconds / g_scanSeconds);
    return 0;
}
