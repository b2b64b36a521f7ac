#pragma once
// View > "Waveform": the recording drawn under the window's controls, the
// overview of the whole recording on top and the editor of the selected cut
// below, with "Play around the cut".
//
// The panel follows the session's announcements (a recording loaded, break
// points and offsets, the selection, the playback and where it is) and acts
// through the session's operations, as the window's own controls do: it
// selects a second (selectSecond), sets a break (toggleBreak), moves an offset
// (setOffset) and plays through the playback controller. So the grids, the
// labels and the playback stay the window's, and every rule they keep holds
// here too; whatever a control of the window would refuse (a disabled
// "Break"), the panel refuses.
//
// Hidden (the default, remembered between runs), the window is exactly as
// without it: the same central widget, the same fixed size. Shown, the
// central widget becomes a container holding the window's client area (still
// 544 x 523) on top and the panel below, and the window may be resized; the
// panel takes the extra room. Hiding puts the client area back and fixes the
// size again.
//
// A load is announced; the panel compares the document (the file, its format,
// its seconds) and the file itself with what it analysed. While the panel is
// shown the recording is analysed on a worker thread (the window's analysis,
// shared with Find Tracks) and the overview fills as the pass reads.

#include "ui/AnalysisService.h"

#include "session/Session.h"

#include <QObject>
#include <QElapsedTimer>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QSplitter;
class QWidget;

namespace qs::ui {

class CutEditor;
class TForm1;
class WaveformOverview;

class WaveformPanel : public QObject {
    Q_OBJECT

public:
    explicit WaveformPanel(TForm1& window);
    ~WaveformPanel() override;
    WaveformPanel(const WaveformPanel&) = delete;
    WaveformPanel& operator=(const WaveformPanel&) = delete;

    // View menu: "&Waveform" (F2) shows the panel, "Channels folded" draws
    // the channels of a recording in one lane.
    QMenu* viewMenu() const { return viewMenu_; }
    QAction* waveformEntry() const { return waveformEntry_; }
    QAction* foldedEntry() const { return foldedEntry_; }

    bool isShown() const { return shown_; }
    WaveformOverview* overview() const { return overview_; }
    CutEditor* editor() const { return editor_; }
    QPushButton* playAroundButton() const { return playAround_; }
    // The widget below the client area: overview, editor, button row.
    QWidget* panel() const { return panel_; }
    AnalysisService& analysis() { return *analysis_; }

    // Looks at the session now: a new load, the selection, the playback, the cuts.
    void refresh();

    // What a click on the overview, a double click, a drag of the cut line
    // and "Play around the cut" do (the widgets' signals run these).
    void selectSecond(int second);
    void breakAtSecond(int second);
    void setOffset(int ms);
    // A drag took the break point of second from on to second to, at ms.
    void moveCut(int from, int to, int ms);
    // Plays around the cut of the editor's second, or around the proposed cut
    // in its reach when the second carries no break point.
    void playAroundCut();

private:
    struct LoadKey {
        std::string path;
        int64_t dataStart = 0;
        int64_t audioBytes = 0;
        int32_t rate = 0;
        int32_t channels = 0;
        int32_t blockAlign = 0;
        int32_t formatTag = 0;
        int32_t rows = 0;
        bool operator==(const LoadKey&) const = default;
    };

    void buildMenu();
    void buildPanel();
    void setShown(bool shown);
    void setFolded(bool folded);
    // The grown window within the screen's free area, as far as it fits.
    void keepOnScreen();
    LoadKey currentKey() const;
    bool recordingLoaded() const;
    void checkLoad(bool fileMayHaveChanged);
    void recordingChanged();
    // One announcement of the session.
    void changed(Change change);
    void startAnalysis();
    void onAnalysisGrew();
    void onAnalysisFinished(bool ok);
    void followSelection();
    void followPlayback();
    void documentChanged();
    void updateEditable();
    int selectedSecond() const;
    // A handler, as the window runs its own: what it throws is shown in a box.
    void guarded(const std::function<void()>& handler);
    void saveSettings();
    bool eventFilter(QObject* watched, QEvent* e) override;

    TForm1& window_;
    QMenu* viewMenu_ = nullptr;
    QAction* waveformEntry_ = nullptr;
    QAction* foldedEntry_ = nullptr;

    // The client area of the window and the container it moves into while
    // the panel shows. The container is the window's central widget then,
    // and this object's otherwise.
    QPointer<QWidget> client_;
    QWidget* container_ = nullptr;
    QWidget* panel_ = nullptr;
    QSplitter* splitter_ = nullptr;
    WaveformOverview* overview_ = nullptr;
    CutEditor* editor_ = nullptr;
    QPushButton* playAround_ = nullptr;
    bool shown_ = false;
    QSize shownSize_; // the window's size with the panel, kept for the next show
    int raisedBy_ = 0; // how far the window was moved up to keep it on the screen
    bool refitWhenFramed_ = false; // fitted before the window manager's frame was known

    // The window's; a child of the window that may go before this one does.
    QPointer<AnalysisService> analysis_;
    LoadKey loaded_;
    std::shared_ptr<const RecordingFile> loadedFile_;
    bool analysed_ = false; // the pass was started for the loaded recording

    QTimer animate_; // the playback line, while playing
    // The playback position the session last announced, and how long since.
    int playMs_ = -1;
    QElapsedTimer playSince_;

    // "Play around the cut" holds the editor on its cut while the playback
    // moves the selected row, and selects that cut again when it ends.
    int heldCut_ = -1;
    std::vector<double> proposal_; // Find Tracks' proposed cuts, seconds, while its dialog shows them
    bool startingHeld_ = false; // inside playAroundCut: its own row moves are no end
};

// Adds the View menu and the panel to the window, showing the panel when it
// was shown at the end of the last run. The panel belongs to the window.
WaveformPanel* installWaveformPanel(TForm1& window);

} // namespace qs::ui
