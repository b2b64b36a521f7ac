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
// a new recording (the session announces it), and while the dialog shows,
// the waveform draws its cuts dashed (proposalShown). It is listed a track a
// row: where the track starts, the gap before it, its length and, with the
// sleeve's lengths, the sleeve's beside it, flagged when they differ by more
// than 5 s. A click on a row selects the second its cut lands on, as a click
// in the seconds grid does. "Apply" over break points
// already set asks whether to replace them or add to them (session/ApplyProposal.h).
//
// Shown without waiting; the main window, the seconds grid and the waveform
// take clicks and keys while it is open.
// Closing it (Close, Esc, the close box) stops a pass that is reading.

#include "core/analysis/TrackFinder.h"
#include "session/Jobs.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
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
    QLabel* TracksFromSleeve; // with the sleeve's lengths: "12 tracks: the sleeve's lengths"
    QComboBox* Preset; // choosing one sets MinGap and MinTrack
    QDoubleSpinBox* MinGap;
    QDoubleSpinBox* MinTrack;
    QCheckBox* AutomaticThreshold;
    QDoubleSpinBox* Threshold; // dBFS, when not automatic; greyed, the one the last Find used
    QLabel* ThresholdUsed;     // "-55 dB (automatic)" after a Find
    // The sleeve's track lengths, m:ss each, separated by commas or blanks:
    // with two or more, exactly that many tracks, cut where they fit best.
    // A track list pasted into it (a track a line, each ending in its
    // length, as sleeves and shops print them) becomes the session's sleeve
    // list, titles and lengths (session/TrackTexts.h pasteSleeve); the field
    // always shows the session's lengths, and lengths typed here become
    // the session's at "Find". A new recording starts with none, and with
    // "Automatic" tracks.
    QLineEdit* SleeveLengths;
    QPushButton* FindButton;
    QPushButton* CancelButton; // enabled while the pass reads
    // One row a track: number, start, gap from, gap to, gap length, gap
    // level, kind (the first track's start is no cut: "start"), length, the
    // sleeve's length. A click, a double click or Enter on a row selects
    // the second its cut lands on (the first track's: second 0).
    QTableWidget* CutList;
    enum Column { TrackColumn, TimeColumn, GapFromColumn, GapToColumn, GapLengthColumn, GapLevelColumn, KindColumn,
                  LengthColumn, SleeveColumn, ColumnCount };
    QLabel* Note; // the finder's status line, then why it found fewer tracks or what to try
    QPushButton* ApplyButton;
    QPushButton* CloseButton;

    // The window's analysis, which this dialog waits on.
    AnalysisService& analysis() { return analysis_; }
    // The settings as the controls show them. The sleeve's lengths go in
    // only when every item of the field is a length.
    FinderSettings settings() const;
    // The field's lengths in seconds; nothing when an item is no length.
    std::optional<std::vector<double>> sleeveLengths() const;
    // The proposal listed: cuts on listed seconds other than 0, in time order.
    const std::vector<ProposedCut>& proposal() const { return cuts_; }
    // Find is under way: waiting for the pass, or the finder's job runs.
    bool finding() const { return waiting_ || finder_.running(); }

    void FindClick();
    void CancelClick();
    void ApplyClick();
    // A recording was opened or re-loaded: what was read and proposed for
    // the previous one goes, a pass still reading is stopped.
    void recordingChanged();
    // The main window closes: the pass stops, the dialog hides.
    void shutDown();
    void reject() override;

signals:
    // The proposed cuts to draw, in seconds, in time order: empty once the
    // dialog hides, the proposal is applied or a recording comes.
    void proposalShown(const std::vector<double>& cuts);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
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
    // Runs the finder as a job over the complete analysis.
    void propose();
    // The finder's end, on the window's thread.
    void proposalFound(const Analysis& analysis, const FinderSettings& used, uint64_t recording,
                       JobEnd<FinderResult> end);
    void clearProposal(const QString& note);
    void markProposal(bool on);
    void selectCutSecond(int row);
    void pasteTrackList(const std::string& list);
    void showSleeve();
    void showTracksRow();
    // A proposed cut's time as the cut plan will place it: on a frame.
    double planSeconds(double cut) const;
    void fillRows(const FinderResult& found, double audioSeconds);

    TForm1& window_;
    Session& session_;
    AnalysisService& analysis_;
    bool waiting_ = false; // Find waits for the pass: the bar and Cancel are ours
    std::vector<ProposedCut> cuts_;
    bool marked_ = false; // the proposal is marked (found, not applied)
    std::string recording_; // the recording the track count was chosen for
    std::vector<double> shownSleeve_; // the session's lengths the field was last given
    // A proposal was asked for while the finder ran: it runs at the end.
    bool proposeAgain_ = false;
    // The finder's job. Last: it goes first, and its thread with it.
    JobRunner finder_;
};

} // namespace qs::ui
