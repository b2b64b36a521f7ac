// The sleeve fit's time and peak memory for many lengths, each case in a
// child process of its own so that its peak resident set is its own:
//
//   cmake --build <dir> --target qs_bench_sleeve_fit && <dir>/bench/qs_bench_sleeve_fit [--all | N]
//
// A 20,000-second recording with 14,000 candidate cuts (gaps and valleys at
// random, about one every 1.4 s), as the finder hands them over:
//   - 10,000 lengths through findTracks' bound: refused at once, the
//     recording holding only 666 tracks of 30 s;
//   - the most lengths that bound lets through (666) fitted;
//   - with --all, 2,000 and 10,000 lengths fitted with no bound at all (the
//     latter takes minutes: every cut can reach every candidate);
//   - with N, N lengths fitted with no bound, alone.
// Besides each case: the memory the fit of every row kept would take (one
// cost and one back-pointer, 16 bytes, a cut and a candidate).

#include "core/analysis/SleeveFit.h"
#include "core/analysis/TrackFinder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kSeconds = 20000.0;
constexpr size_t kCandidates = 14000;

std::vector<qs::FitCandidate> candidates()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(0.0, kSeconds);
    std::uniform_real_distribution<double> strength(0.0, 8.0);
    std::vector<qs::FitCandidate> c(kCandidates);
    for (qs::FitCandidate& x : c)
        x = {at(random), strength(random)};
    std::sort(c.begin(), c.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return c;
}

// Runs work in a child; prints its wall time, CPU time and peak RSS.
void measure(const char* name, size_t lengths, const std::function<std::string()>& work)
{
    std::fflush(stdout);
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipefd[0]);
        const auto start = std::chrono::steady_clock::now();
        const std::string outcome = work();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        char line[512];
        const int n = std::snprintf(line, sizeof line, "%-34s %6zu %9.2f s %9.2f s %9.1f MiB  %s\n", name, lengths,
                                    wall, cpu, static_cast<double>(usage.ru_maxrss) / 1024.0, outcome.c_str());
        if (n > 0)
            (void)!::write(pipefd[1], line, static_cast<size_t>(n));
        ::_exit(0);
    }
    ::close(pipefd[1]);
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(pipefd[0], buffer, sizeof buffer)) > 0)
        (void)!::write(STDOUT_FILENO, buffer, static_cast<size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("%-34s %6zu   ended by %s\n", name, lengths,
                    WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "an error");
    std::printf("%-34s %6s %33.1f MiB  (every row kept)\n", "", "",
                static_cast<double>(lengths - 1) * kCandidates * 16.0 / (1024.0 * 1024.0));
}

std::string fitted(size_t lengths)
{
    const std::vector<qs::FitCandidate> c = candidates();
    const std::vector<double> durations(lengths, kSeconds / static_cast<double>(lengths));
    const qs::SleeveFit fit = qs::fitSleeve(c, durations, 0.0, kSeconds);
    return fit.chosen.empty() ? "no fit" : std::to_string(fit.chosen.size()) + " cuts";
}

} // namespace

int main(int argc, char** argv)
{
    const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
    if (argc > 1 && !all) {
        const size_t n = std::strtoul(argv[1], nullptr, 10);
        if (n < 2)
            return 2;
        measure("fitSleeve, unbounded", n, [n] { return fitted(n); });
        return 0;
    }
    std::printf("%-34s %6s %11s %11s %13s\n", "case", "tracks", "wall", "cpu", "peak RSS");
    measure("findTracks, bounded (refused)", 10000, [] {
        // 20,000 s of 10 ms levels of music with a quiet second every 30 s.
        qs::Analysis analysis;
        analysis.rate = 1000;
        analysis.blockFrames = 10;
        analysis.frames = static_cast<int64_t>(kSeconds) * 1000;
        analysis.levels.assign(static_cast<size_t>(kSeconds * 100), -14.0f);
        for (size_t i = 0; i < analysis.levels.size(); i += 3000)
            for (size_t j = i; j < i + 100 && j < analysis.levels.size(); ++j)
                analysis.levels[j] = -90.0f;
        qs::FinderSettings settings = qs::presetSettings(qs::FinderPreset::Vinyl);
        settings.durations.assign(10000, 2.0);
        const qs::FinderResult found = qs::findTracks(analysis, settings);
        return found.unmet;
    });
    measure("fitSleeve, the most the bound allows", 666, [] { return fitted(666); });
    if (all) {
        measure("fitSleeve, unbounded", 2000, [] { return fitted(2000); });
        measure("fitSleeve, unbounded", 10000, [] { return fitted(10000); });
    }
    return 0;
}
