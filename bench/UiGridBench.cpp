// The window with the longest recording it can list: 100000 seconds, 100001
// rows in the seconds grid.
//
//   cmake --build <dir> --target qs_bench_ui && <dir>/bench/qs_bench_ui
//
// FillGrid: the four cells of every row written through the window, as the
// load writes them, then the grid repainted. OpenLongest: File > "Open" of a
// 27:46:40 recording (8-bit mono at 11025 Hz, a sparse 1.1 GB file), the whole
// load with its scan and message pumping. ScrollToEnd: jumping from the first
// to the last row and back, each followed by a repaint.

#include "core/text/TimeTexts.h"
#include "playback/MciChannel.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WavBuilder.h"
#include "ui/StringGridView.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr int kRows = 100001;

class SilentChannel : public qs::MciChannel {
public:
    int sendCommand(const std::string&, std::string& reply) override
    {
        reply.clear();
        return 0;
    }
};

void repaint(qs::ui::TForm1& w)
{
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(w.StringGrid1->grab());
}

void FillGrid(benchmark::State& state)
{
    SilentChannel channel;
    qs::ui::TForm1 window(channel);
    window.show();
    for (auto _ : state) {
        window.setRowCount(qs::GridId::StringGrid1, kRows);
        for (int r = 1; r < kRows; ++r) {
            window.setCell(qs::GridId::StringGrid1, 0, r, qs::timeText(r - 1));
            window.setCell(qs::GridId::StringGrid1, 1, r, r % 5 ? "" : "X");
            window.setCell(qs::GridId::StringGrid1, 2, r, "0");
            window.setCell(qs::GridId::StringGrid1, 3, r, "");
        }
        repaint(window);
        state.PauseTiming();
        window.setRowCount(qs::GridId::StringGrid1, 100);
        repaint(window);
        state.ResumeTiming();
    }
}
BENCHMARK(FillGrid)->Unit(benchmark::kMillisecond);

// The header of an 8-bit mono 11025 Hz recording of exactly 100000 s, followed
// by a hole the file system does not store.
void writeLongest(const std::filesystem::path& path)
{
    constexpr uint32_t rate = 11025;
    constexpr uint32_t dataSize = rate * 100000u;
    qs::test::WavBuilder header({1, 1, static_cast<int>(rate), 8});
    header.declaredDataSize(dataSize);
    header.write(path);
    std::filesystem::resize_file(path, static_cast<uintmax_t>(header.dataStart()) + dataSize);
}

void OpenLongest(benchmark::State& state)
{
    qs::test::TempDir dir;
    const std::filesystem::path path = dir / "longest.wav";
    writeLongest(path);
    SilentChannel channel;
    qs::ui::TForm1 window(channel);
    qs::test::ScriptedDialogs dialogs;
    dialogs.onMessage = [&state](const qs::test::ScriptedDialogs::Message& m) { state.SkipWithError(m.text.c_str()); };
    window.setDialogs(&dialogs);
    window.show();
    for (auto _ : state) {
        window.queueOpenAnswer(path.string());
        window.Open1->trigger();
        repaint(window);
    }
    if (window.rowCount(qs::GridId::StringGrid1) != kRows)
        state.SkipWithError("the grid does not list every second");
}
BENCHMARK(OpenLongest)->Unit(benchmark::kMillisecond)->Iterations(3);

void ScrollToEnd(benchmark::State& state)
{
    SilentChannel channel;
    qs::ui::TForm1 window(channel);
    window.show();
    window.setEnabled(qs::ControlId::StringGrid1, true);
    window.setRowCount(qs::GridId::StringGrid1, kRows);
    for (int r = 1; r < kRows; ++r)
        window.setCell(qs::GridId::StringGrid1, 0, r, qs::timeText(r - 1));
    repaint(window);
    for (auto _ : state) {
        window.setCurrentRow(qs::GridId::StringGrid1, kRows - 1);
        repaint(window);
        window.setCurrentRow(qs::GridId::StringGrid1, 1);
        repaint(window);
    }
}
BENCHMARK(ScrollToEnd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
