// The waveform panel's drawing, against a frame's 16 ms:
//
//   cmake --build <dir> --target qs_bench_waveform && <dir>/bench/qs_bench_waveform
//
// OverviewRepaint: the overview of the whole recording drawn from scratch at
// 1000 px (its peak columns and silent shading made again), for a recording
// of 100000 s (27:46:40, the longest a document lists) and of one hour, CD
// stereo. The analysis is made in memory at full size (fine and coarse
// summaries, about 280 MB for the long one), not read from a file; the
// document has a break every 20 s (5000 cuts on the long one) and a silent
// stretch every 300 s.
// OverviewZoomedFine: the same at the zoom where a column folds the most fine
// entries (65535 frames a column, just short of the coarse summary).
// OverviewCutMoved: one cut's offset changed, noticed, and the overview drawn
// (the cut plan made again; the peaks kept).
// OverviewPlayhead: the playback line moved and the overview drawn.
// CutEditorDrag: one step of a drag of the cut line in the real window: the
// pointer's move, the offset slider and its handler, the grid cell, and the
// panel (overview and editor) repainted.

#include "core/analysis/Analysis.h"
#include "core/analysis/WaveformMapping.h"
#include "core/document/BreakPoints.h"
#include "core/document/Document.h"
#include "playback/MciChannel.h"
#include "tests/support/WavBuilder.h"
#include "ui/CutEditor.h"
#include "ui/TForm1.h"
#include "ui/WaveformOverview.h"
#include "ui/WaveformPanel.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr int kRate = 44100;
constexpr int kWidth = 1000;
constexpr int kHeight = 150;

class SilentChannel : public qs::MciChannel {
public:
    int sendCommand(const std::string&, std::string& reply) override
    {
        reply.clear();
        return 0;
    }
};

// A stereo analysis of seconds s of music-like peaks, built in memory.
std::shared_ptr<const qs::Analysis> syntheticAnalysis(int seconds)
{
    static std::map<int, std::shared_ptr<const qs::Analysis>> made;
    if (auto it = made.find(seconds); it != made.end())
        return it->second;
    auto a = std::make_shared<qs::Analysis>();
    a->rate = kRate;
    a->channels = 2;
    a->frames = static_cast<int64_t>(seconds) * kRate;
    a->blockFrames = kRate / 100;
    a->fine = {qs::kFinePeakFrames, 2, {}, {}};
    a->coarse = {qs::kCoarsePeakFrames, 2, {}, {}};
    const int64_t entries = (a->frames + qs::kFinePeakFrames - 1) / qs::kFinePeakFrames;
    a->fine.min.resize(static_cast<size_t>(entries * 2));
    a->fine.max.resize(static_cast<size_t>(entries * 2));
    uint32_t noise = 12345;
    for (int64_t e = 0; e < entries; ++e) {
        const double t = static_cast<double>(e * qs::kFinePeakFrames) / kRate;
        const bool gap = std::fmod(t, 300.0) < 3.0;
        const double envelope = gap ? 0.001 : 0.3 + 0.25 * std::sin(t / 7.0) + 0.1 * std::sin(t * 3.1);
        for (int c = 0; c < 2; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const float jitter = static_cast<float>(noise >> 8) / 16777216.0f;
            const float peak = static_cast<float>(envelope) * (0.7f + 0.3f * jitter);
            a->fine.min[static_cast<size_t>(e * 2 + c)] = -peak;
            a->fine.max[static_cast<size_t>(e * 2 + c)] = peak * (0.8f + 0.2f * jitter);
        }
    }
    qs::wave::extendCoarse(a->fine, a->coarse);
    made[seconds] = a;
    return a;
}

// A document of a CD stereo recording of that many seconds, as a load leaves
// it: every second listed, silent stretches every 300 s, a break every 20 s.
std::unique_ptr<qs::Document> syntheticDocument(int seconds)
{
    std::unique_ptr<qs::Document> doc = qs::makeDocument();
    qs::WaveInfo& info = doc->waveInfo;
    info.formatTag = info.subFormatTag = qs::kFormatPcm;
    info.channels = 2;
    info.samplesPerSec = kRate;
    info.blockAlign = 4;
    info.bitsPerSample = 16;
    info.avgBytesPerSec = kRate * 4;
    info.audioBytes = static_cast<int64_t>(seconds) * kRate * 4;
    info.dataSize = static_cast<uint64_t>(info.audioBytes);
    info.duration = seconds;
    doc->sourcePath = "/synthetic.wav";
    doc->secondRowCount = std::min(seconds, qs::kSecondCapacity - 1) + 1;
    for (int s = 0; s + 1 < doc->secondRowCount; ++s) {
        qs::SecondEntry& e = doc->secondTable[static_cast<size_t>(s)];
        e.sound = s % 300 < 3 ? 0 : 1;
        e.noBreak = s > 0 && s % 20 == 0 && doc->breakCount < qs::kMaxBreaks ? 0 : 1;
        e.offsetMs = e.noBreak == 0 ? (s / 20 % 7) * 50 - 150 : 0;
        if (e.noBreak == 0)
            ++doc->breakCount;
    }
    qs::rebuildTrackTable(*doc);
    return doc;
}

struct OverviewRig {
    explicit OverviewRig(int seconds) : doc(syntheticDocument(seconds)), overview(*doc), image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied)
    {
        overview.resize(kWidth, kHeight);
        overview.recordingChanged();
        overview.setAnalysis(syntheticAnalysis(seconds), static_cast<int64_t>(seconds) * kRate);
        overview.setSelectedSecond(seconds / 2);
        overview.breaksChanged();
        draw();
    }
    void draw() { overview.render(&image); }
    std::unique_ptr<qs::Document> doc;
    qs::ui::WaveformOverview overview;
    QImage image;
};

void OverviewRepaint(benchmark::State& state)
{
    OverviewRig rig(static_cast<int>(state.range(0)));
    const qs::wave::TimeView whole = rig.overview.view();
    for (auto _ : state) {
        rig.overview.setView(whole); // the peak columns and the shading are made again
        rig.draw();
    }
    state.counters["cuts"] = static_cast<double>(rig.overview.cuts().size());
}
BENCHMARK(OverviewRepaint)->Arg(100000)->Arg(3600)->Unit(benchmark::kMillisecond);

void OverviewZoomedFine(benchmark::State& state)
{
    OverviewRig rig(static_cast<int>(state.range(0)));
    const qs::wave::TimeView fine{state.range(0) / 3.0, 65535.0 / kRate, kWidth};
    for (auto _ : state) {
        rig.overview.setView(fine);
        rig.draw();
    }
}
BENCHMARK(OverviewZoomedFine)->Arg(100000)->Unit(benchmark::kMillisecond);

void OverviewCutMoved(benchmark::State& state)
{
    OverviewRig rig(static_cast<int>(state.range(0)));
    int ms = 0;
    for (auto _ : state) {
        ms = ms == 100 ? -100 : 100;
        rig.doc->secondTable[20].offsetMs = ms;
        rig.overview.breaksChanged();
        rig.draw();
    }
}
BENCHMARK(OverviewCutMoved)->Arg(100000)->Arg(3600)->Unit(benchmark::kMillisecond);

void OverviewPlayhead(benchmark::State& state)
{
    OverviewRig rig(static_cast<int>(state.range(0)));
    double t = 0;
    for (auto _ : state) {
        t += 0.04;
        rig.overview.setPlayhead(t);
        rig.draw();
    }
}
BENCHMARK(OverviewPlayhead)->Arg(100000)->Unit(benchmark::kMillisecond);

void CutEditorDrag(benchmark::State& state)
{
    qs::test::TempDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.folder()));
    const std::filesystem::path path = dir / "drag.wav";
    qs::test::WavBuilder wav;
    for (int k = 0; k < 6; ++k)
        wav.tone(9.0, 0.4, 220.0 * (k + 1)).silence(1.0);
    wav.write(path);

    SilentChannel channel;
    qs::ui::TForm1 window(channel);
    qs::ui::WaveformPanel* panel = qs::ui::installWaveformPanel(window);
    window.show();
    window.queueOpenAnswer(path.string());
    window.Open1->trigger();
    panel->waveformEntry()->setChecked(true);
    window.resize(1000, window.height());
    // Second 30: its row, then "Break".
    window.setCurrentRow(qs::GridId::StringGrid1, 31);
    window.Button10->click();
    while (!panel->analysis().complete())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    panel->refresh();
    if (panel->editor()->second() != 30 || !panel->editor()->editable()) {
        state.SkipWithError("the cut editor is not on second 30's cut");
        return;
    }

    qs::ui::CutEditor* editor = panel->editor();
    const QPointF at(std::round(editor->xOfTime(editor->cutSeconds())), editor->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, editor->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(editor, &press);
    int step = 0;
    for (auto _ : state) {
        step = step == 20 ? -20 : 20;
        const QPointF to = at + QPointF(step, 0);
        QMouseEvent move(QEvent::MouseMove, to, editor->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(editor, &move);
        panel->panel()->repaint();
        QCoreApplication::processEvents();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, editor->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(editor, &release);
    state.counters["offset_ms"] = window.session().doc.secondTable[30].offsetMs;
    panel->waveformEntry()->setChecked(false);
}
BENCHMARK(CutEditorDrag)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
