#pragma once
// The whole recording at a glance: the peaks of every pixel column from the
// analysis (a lane a channel, or one lane with the channels folded), its
// loudness (the 10 ms levels) over them in a second shade, the silent seconds
// shaded, every cut of the cut plan at its exact frame with the number of the
// track it starts, the cuts Find Tracks proposes as dashed lines with theirs,
// the selected second and the playback position. The wheel zooms around the pointer (never finer than one fine
// peak entry a column), a drag pans; from the keyboard Home and End go to
// either end, + and - zoom, Left and Right pan.
//
// It reads the document and draws; what a click means is the panel's
// business: secondClicked and secondDoubleClicked report the second (a click
// on a cut's number, the second that carries the cut).

#include "core/analysis/Analysis.h"
#include "core/analysis/WaveformMapping.h"
#include "core/document/Document.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace qs::ui {

class WaveformOverview : public QWidget {
    Q_OBJECT

public:
    explicit WaveformOverview(const Document& doc, QWidget* parent = nullptr);

    // A new recording was loaded (or none is): the whole of it comes into view.
    void recordingChanged();
    // The peaks to draw, of which framesDone frames are read; the analysis may
    // grow afterwards (call analysisGrew). Null: nothing read yet.
    void setAnalysis(std::shared_ptr<const Analysis> analysis, int64_t framesDone);
    void analysisGrew(int64_t framesDone);
    // A line under the peaks: how the reading goes, or why it failed.
    void setStatus(const QString& text);
    void setFolded(bool folded);
    void setSelectedSecond(int second);
    // Seconds into the recording; below 0 when nothing plays.
    void setPlayhead(double seconds);
    // Brings seconds into view, panning as little as it can.
    void reveal(double seconds);
    // The cuts Find Tracks proposes, in seconds, in time order; none when empty.
    void setProposal(std::vector<double> seconds);
    const std::vector<double>& proposal() const { return proposal_; }
    // Break points or offsets changed: the cut lines are drawn again.
    void breaksChanged();
    // The silent seconds changed (a load): their shading is drawn again.
    void silenceChanged();

    const wave::TimeView& view() const { return view_; }
    void setView(const wave::TimeView& view);
    wave::ViewLimits limits() const;
    // Where time t lies, in this widget's coordinates.
    double xOfTime(double seconds) const;
    // The lanes drawn: one a channel, or one when folded.
    int lanes() const;
    // The peak drawn in column x of a lane.
    wave::PeakRange drawnPeak(int lane, int x);
    // The loudness drawn in column x, dBFS; wave::kNoLoudness where none is.
    float drawnLoudness(int x);
    // The analysis drawn from; null when none.
    const std::shared_ptr<const Analysis>& analysis() const { return analysis_; }
    // The cut positions drawn, in seconds, with the number of the track each starts.
    struct Cut {
        double seconds = 0.0;
        int track = 0;
        int second = 0; // the second whose break point (or offset, for the first) makes it
    };
    const std::vector<Cut>& cuts();
    // The number boxes drawn at the cuts, where there is room for them.
    struct CutLabel {
        QRect box;
        QString text;
        int second = 0;
    };
    std::vector<CutLabel> cutLabels();

signals:
    void secondClicked(int second);
    void secondDoubleClicked(int second);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool hasRecording() const;
    int rate() const;
    QRect waveRect() const;
    void showWhole();
    void viewChanged();
    // Each true when it made its cache again.
    bool ensureColumns();
    bool ensureSilence();
    void ensureCuts();
    const std::vector<CutLabel>& ensureLabels();
    // The peaks, the shading and the ruler, drawn once for many frames; true
    // when it drew them again.
    bool paintLayer();
    // The layer with what lies on it until the cuts or the selection change:
    // the selected second, the cuts and their numbers, the proposal. A
    // playback line's move draws only the line over it.
    void paintScene();

    const Document& doc_;
    std::shared_ptr<const Analysis> analysis_;
    int64_t framesDone_ = 0;
    wave::TimeView view_;
    bool whole_ = true; // the view shows the whole recording and keeps doing so on a resize
    bool folded_ = false;
    int selected_ = -1;
    double playhead_ = -1.0;
    QString status_;

    // Caches of what is drawn, made again when their inputs change.
    std::vector<std::vector<wave::PeakRange>> columns_;
    bool columnsValid_ = false;
    // The frame from which the columns are stale when only the analysis
    // grew since they were made; -1: all of them.
    int64_t grownFrom_ = -1;
    std::vector<float> loudness_;
    std::vector<double> proposal_;
    std::vector<wave::SecondRun> silentRuns_;
    bool runsValid_ = false;
    std::vector<float> silence_;
    bool silenceValid_ = false;
    std::vector<Cut> cuts_;
    bool cutsValid_ = false;
    std::vector<CutLabel> labels_;
    bool labelsValid_ = false;
    std::vector<int> numberWidths_; // of track k's number in this font; -1: not measured yet
    QImage layer_;
    bool layerValid_ = false;
    QImage scene_;
    bool sceneValid_ = false;

    // The pointer: a press becomes a pan once it moves far enough.
    QPoint pressAt_;
    wave::TimeView pressView_;
    bool pressed_ = false;
    bool panning_ = false;
};

} // namespace qs::ui
