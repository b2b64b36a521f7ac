#pragma once
// One cut up close: the selected second's cut from 3 s before to 3 s after,
// zoomable down to single samples, which are then drawn as points joined by
// lines. The audio comes from the file around the cut (a few blocks read
// when needed, see core/analysis/WaveformSamples.h), or from the analysis' fine peaks
// when a column covers a fine entry or more.
//
// Every other cut in view is drawn too, thinner; the caption names the
// selected second's cut only when the second carries one. Where the analysis
// has levels, the loudness lies over the peaks as in the overview.
//
// The cut line can be dragged: the offset follows the pointer to the
// millisecond, within -500..500 ms, and is reported by offsetDragged for the
// panel to set through the offset slider. A break point dragged past either
// limit goes on to the neighbouring second (one without a break point, listed,
// not second 0) with the offset that keeps it under the pointer, reported by
// breakDragged; elsewhere the line stops at the limit. Left and Right nudge
// it by 10 ms, with Shift by 100 ms (nudged), and cross into the neighbouring
// second by the same rule as the drag; P asks to play around the cut.
// The editor changes nothing itself.

#include "core/analysis/Analysis.h"
#include "core/analysis/WaveformMapping.h"
#include "core/analysis/WaveformSamples.h"
#include "core/document/Document.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace qs::ui {

class CutEditor : public QWidget {
    Q_OBJECT

public:
    // The seconds shown either side of the cut, zoomed out all the way.
    static constexpr double kReachSeconds = 3.0;

    explicit CutEditor(const Document& doc, QWidget* parent = nullptr);

    // The loaded recording (read around the cut from now on), or none.
    void setRecording(std::shared_ptr<const RecordingFile> file, const WaveInfo& info, int64_t dataStart);
    void clearRecording();
    void setAnalysis(std::shared_ptr<const Analysis> analysis, int64_t framesDone);
    void analysisGrew(int64_t framesDone);
    void setFolded(bool folded);

    // The second whose cut is shown. A new second brings its cut to the
    // middle at the widest zoom; the same one again changes nothing.
    void showSecond(int second);
    int second() const { return second_; }
    // Whether a drag or a nudge may change the offset now; the reason shown
    // while it may not.
    void setEditable(bool editable, const QString& reason = {});
    bool editable() const { return editable_; }
    // The cuts Find Tracks proposes, in seconds: dashed lines where in view.
    void setProposal(std::vector<double> seconds);
    // The offset may have changed: the line is drawn again where it is now.
    void documentChanged();

    const wave::TimeView& view() const { return view_; }
    void setView(const wave::TimeView& view);
    wave::ViewLimits limits() const;
    // Zooms so that one sample is about pixelsPerSample wide, the cut kept in place.
    void zoomToSamples(double pixelsPerSample = 12.0);
    // The cut's time now (second plus offset, on its frame) and its x.
    double cutSeconds() const;
    double xOfTime(double seconds) const;
    // The peak drawn in column x of a lane (columns drawn as lines only).
    wave::PeakRange drawnPeak(int lane, int x);
    // True when samples are drawn one by one.
    bool drawsSamples() const;
    // The times of the other cuts drawn (the break points in view but the
    // selected second's), in seconds.
    std::vector<double> otherCuts() const;
    // The selected second's caption.
    QString caption() const;
    // How much the view's samples are magnified to fill the lanes: a cut sits
    // in a quiet gap, whose noise floor would be a flat line at full scale.
    float gain();

signals:
    void offsetDragged(int ms);
    // The break point of second from is to go to second to, at ms there.
    void breakDragged(int from, int to, int ms);
    void nudged(int deltaMs);
    void playAroundRequested();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool hasRecording() const;
    int rate() const;
    int lanes() const;
    QRect waveRect() const;
    void showWhole();
    void viewChanged();
    // True when it made the view's data again.
    bool ensureData();
    void fitGain();
    // The audio, the ruler and the cut's reach, drawn once for many frames.
    void paintLayer();
    bool nearCut(double x) const;
    void nudge(int deltaMs);

    const Document& doc_;
    wave::SampleReader reader_;
    std::shared_ptr<const Analysis> analysis_;
    int64_t framesDone_ = 0;
    int second_ = -1;
    double anchor_ = 0.0; // the cut's time when the second was taken: the middle of the reach
    wave::TimeView view_;
    bool folded_ = false;
    bool editable_ = false;
    QString reason_;

    // What the view shows, made again when the view changes: either the
    // columns' peaks, or the samples themselves.
    bool dataValid_ = false;
    std::vector<std::vector<wave::PeakRange>> columns_;
    std::vector<float> samples_; // interleaved, frames [samplesFirst_, samplesFirst_ + count)
    int64_t samplesFirst_ = 0;
    std::vector<float> loudness_; // dBFS a column, where columns_ are drawn from the analysis
    std::vector<double> proposal_;
    float gain_ = 1.0f;
    QImage layer_;
    bool layerValid_ = false;

    enum class Press { None, Cut, Pan };
    Press press_ = Press::None;
    double pressX_ = 0.0;
    int pressOffset_ = 0;
    int pressSecond_ = -1; // the second whose cut the drag holds
    int movingTo_ = -1;    // a drag moves the break point here: the view stays
    wave::TimeView pressView_;
};

} // namespace qs::ui
