// How long the window's own thread stops answering during the long work on
// one recording: a 10 ms timer records how late each of its ticks fires, and
// the worst lateness is reported per step. A stall of 100 ms is what a user
// feels as a window that does not answer.
//
//   cmake --build <dir> --target qs_bench_stall
//   <dir>/bench/qs_bench_stall RECORDING.wav [OUTPUT_FOLDER]
//
// Steps, in the order a user takes them: File > "Open" stopped by File >
// "Stop Loading" a few seconds into the pass, File > "Open" (the load and its
// grid), View > Waveform (the analysis pass filling the overview), Tracks >
// "Find Tracks..." and "Find" (the finder over the analysis), "Apply", and,
// with an output folder given, "Generate Files" of the found tracks, then
// once more into the same folder, each track replacing its earlier file.
// Not a test: timings on a shared machine are not asserted.

#include "playback/MciChannel.h"
#include "session/Session.h"
#include "tests/support/ScriptedDialogs.h"
#include "ui/AnalysisService.h"
#include "ui/FindTracksDialog.h"
#include "ui/TForm1.h"
#include "ui/WaveformPanel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <string>

namespace {

class SilentChannel : public qs::MciChannel {
public:
    int sendCommand(const std::string&, std::string& reply) override
    {
        reply.clear();
        return 0;
    }
};

// A timer on the window's thread; each tick notes how much later than its
// interval it came.
class StallSampler {
public:
    StallSampler()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            note(now);
            last_ = now;
        });
    }
    void start()
    {
        worst_ = 0;
        long_.clear();
        clock_.start();
        last_ = clock_.nsecsElapsed();
        timer_.start();
    }
    // The worst lateness since start, the stretch up to now included.
    double stopMs()
    {
        note(clock_.nsecsElapsed());
        timer_.stop();
        return static_cast<double>(worst_) / 1e6;
    }
    // The stalls over 50 ms: "at T ms for D ms", to find where a step stops
    // answering.
    const std::string& longStalls() const { return long_; }
    double elapsedMs() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

private:
    void note(qint64 now)
    {
        const qint64 late = now - last_ - kIntervalMs * 1000000LL;
        worst_ = std::max(worst_, late);
        if (late > 50000000LL)
            long_ += "  at " + std::to_string(last_ / 1000000) + " ms for " + std::to_string(late / 1000000) + " ms\n";
    }

    static constexpr int kIntervalMs = 10;
    std::string long_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

// The step's own signals, each a moment to look at done() again; returns
// what undoes the connections.
using Watch = std::function<std::function<void()>(const std::function<void()>& check)>;

// Runs an event loop until done() holds, looked at whenever one of the
// step's signals comes (or ten minutes have passed). The loop sleeps between
// events: a loop of processEvents calls would spin, and this thread's time
// would be taken from the threads whose stalls it measures. A step that runs
// to its end inside the click (Apply) is done before the loop would start.
bool waitFor(const std::function<bool()>& done, const Watch& watch = {})
{
    if (!done()) {
        QEventLoop loop;
        std::function<void()> unwatch;
        if (watch)
            unwatch = watch([&] {
                if (done())
                    loop.quit();
            });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(600000);
        loop.exec();
        if (unwatch)
            unwatch();
    }
    // What the step left to paint is part of it.
    QCoreApplication::processEvents();
    return done();
}

void report(const char* step, StallSampler& sampler, bool finished)
{
    const double took = sampler.elapsedMs();
    const double worst = sampler.stopMs();
    std::printf("%-16s %9.0f ms  worst stall %7.1f ms%s\n%s", step, took, worst, finished ? "" : "  (did not finish)",
                sampler.longStalls().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qs_bench_stall RECORDING.wav [OUTPUT_FOLDER]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentChannel channel;
    qs::ui::TForm1 window(channel);
    qs::test::ScriptedDialogs dialogs;
    dialogs.onMessage = [](const qs::test::ScriptedDialogs::Message& m) {
        std::fprintf(stderr, "box: %s\n", m.text.c_str());
    };
    window.setDialogs(&dialogs);
    qs::ui::WaveformPanel* panel = qs::ui::installWaveformPanel(window);
    window.show();
    QCoreApplication::processEvents();
    StallSampler sampler;

    // Each Open reads the recording cold, as the first Open of a side just
    // copied from a card does: its pages are dropped from the cache first.
    const auto dropCache = [path = argv[1]] {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    };
    // Every 2 ms: a step that waits for a state no signal announces.
    const Watch poll = [](const std::function<void()>& check) {
        auto* ticker = new QTimer;
        QObject::connect(ticker, &QTimer::timeout, check);
        ticker->start(2);
        return std::function<void()>([ticker] { delete ticker; });
    };

    // File > "Stop Loading" once the pass has read a few seconds: how long
    // from the stop to the window showing the recording before it (none).
    dropCache();
    sampler.start();
    window.queueOpenAnswer(argv[1]);
    window.Open1->trigger();
    waitFor([&] { return !window.session().loading || window.progressPosition() >= 5; }, poll);
    const int stoppedAt = window.progressPosition();
    QElapsedTimer stopped;
    stopped.start();
    window.StopLoadingEntry->trigger();
    const bool ended = waitFor([&] { return !window.session().loading; }, poll);
    std::printf("Stop Loading at second %d of %d ends the load in %.1f ms; %s\n", stoppedAt, window.progressMaximum(),
                static_cast<double>(stopped.nsecsElapsed()) / 1e6,
                window.session().doc.sourcePath.empty() ? "no recording loaded" : "a recording is loaded");
    report("Open, stopped", sampler, ended);

    dropCache();
    sampler.start();
    window.queueOpenAnswer(argv[1]);
    window.Open1->trigger();
    const Watch loaded = [&](const std::function<void()>& check) {
        const int id = window.session().listen([check](qs::Change change) {
            if (change == qs::Change::Recording)
                check();
        });
        return std::function<void()>([&window, id] { window.session().unlisten(id); });
    };
    report("Open", sampler, waitFor([&] { return !window.session().loading; }, loaded));

    sampler.start();
    if (!panel->isShown())
        panel->waveformEntry()->trigger();
    const Watch passEnded = [&](const std::function<void()>& check) {
        const QMetaObject::Connection c = QObject::connect(&window.analysis(), &qs::ui::AnalysisService::finished, check);
        return std::function<void()>([c] { QObject::disconnect(c); });
    };
    report("Waveform", sampler, waitFor([&] { return window.analysis().complete(); }, passEnded));

    sampler.start();
    window.FindTracksEntry->trigger();
    qs::ui::FindTracksDialog& find = window.findTracks();
    find.FindButton->click();
    // The proposal is shown when found; a pass that fails ends in finished.
    const Watch proposed = [&](const std::function<void()>& check) {
        const QMetaObject::Connection shown =
            QObject::connect(&find, &qs::ui::FindTracksDialog::proposalShown, [check](const std::vector<double>&) { check(); });
        const QMetaObject::Connection ended = QObject::connect(&window.analysis(), &qs::ui::AnalysisService::finished, check);
        return std::function<void()>([shown, ended] {
            QObject::disconnect(shown);
            QObject::disconnect(ended);
        });
    };
    report("Find Tracks", sampler,
           waitFor([&] { return !find.CancelButton->isEnabled() && !window.analysis().running(); }, proposed));
    std::printf("%d cuts proposed\n", find.CutList->rowCount());

    sampler.start();
    find.ApplyButton->click();
    report("Apply", sampler, waitFor([] { return true; }));
    find.CloseButton->click();

    if (argc > 2) {
        window.presetOutputFolder(std::string(argv[2]) + "/");
        sampler.start();
        window.Button3->click();
        report("Generate Files", sampler, waitFor([&] { return !window.session().generating; }, poll));
        // Again into the same folder: every track replaces a file as long.
        sampler.start();
        window.Button3->click();
        report("Generate Files, replacing", sampler, waitFor([&] { return !window.session().generating; }, poll));
    }
    return 0;
}
