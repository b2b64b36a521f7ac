#pragma once
// Tracks > "Find Tracks...": proposes where to cut the loaded recording and,
// on "Apply", makes the proposal break points with their offsets.
//
// "Find" reads the recording once (on a worker thread, its progress in the
// main window's bar, "Cancel" stopping it) through the window's analysis,
// which the waveform panel shares: a pass the panel started is waited for,
// not repeated, and every later "Find", whatever the settings, only reruns
// the finder. While the pass reads, neither a load nor a generation can
// start: Open, Re-load and Generate Files are held off and get their states
// back afterwards.
//
// A proposal changes nothing in the document: its seconds are marked in the
// seconds grid (a colour over the rows, the cells untouched) until "Apply" or
// a new recording (the session announces it). "Apply" over break points
// already set asks whether to replace them or add to them (session/ApplyProposal.h).
//
// Shown without waiting; the main window stays usable while it is open.
// Closing it (Close, Esc, the close box) stops a pass that is reading.

#include "core/analysis/TrackFinder.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace qs {
class Session;
}

namespace qs::ui {

class AnalysisService;
class TForm1;

class FindTracksDialog : public QDialog {
    Q_OBJECT

public:
    explicit FindTracksDialog(TForm1& window);
    ~FindTracksDialog() override;

    // Tracks: as many as the gaps give, or exactly TrackCount.
    QRadioButton* AutomaticTracks;
    QRadioButton* ExactTracks;
    QSpinBox* TrackCount;
    QComboBox* Preset; // choosing one sets MinGap and MinTrack
    QDoubleSpinBox* MinGap;
    QDoubleSpinBox* MinTrack;
    QCheckBox* AutomaticThreshold;
    QDoubleSpinBox* Threshold; // dBFS, when not automatic
    QPushButton* FindButton;
    QPushButton* CancelButton; // enabled while the pass reads
    // One row a proposed cut: time, gap from, gap to, gap length, gap level,
    // kind. A double click or Enter on a row selects its second in the
    // seconds grid.
    QTableWidget* CutList;
    QLabel* Note; // the finder's summary, or why it found fewer tracks
    QPushButton* ApplyButton;
    QPushButton* CloseButton;

    // The window's analysis, which this dialog waits on.
    AnalysisService& analysis() { return analysis_; }
    // The settings as the controls show them.
    FinderSettings settings() const;
    // The proposal listed: cuts on listed seconds other than 0, in time order.
    const std::vector<ProposedCut>& proposal() const { return cuts_; }

    void FindClick();
    void CancelClick();
    void ApplyClick();
    // A recording was opened or re-loaded: what was read and proposed for
    // the previous one goes, a pass still reading is stopped.
    void recordingChanged();
    // The main window closes: the pass stops, the dialog hides.
    void shutDown();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The settings: tracks, preset, gaps, threshold.
    void buildControls();
    // Find and Cancel, the list of proposed cuts, the note, Apply and Close.
    void buildCutList();
    void buildLayout();
    void bindControls();
    void presetChosen();
    void beginPass();
    void endPass();
    void passFinished(bool ok, const QString& error);
    void propose();
    void clearProposal(const QString& note);
    void markProposal(bool on);
    void selectCutSecond(int row);

    TForm1& window_;
    Session& session_;
    AnalysisService& analysis_;
    bool waiting_ = false; // Find waits for the pass: the bar and Cancel are ours
    std::vector<ProposedCut> cuts_;
};

} // namespace qs::ui
