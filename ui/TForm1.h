#pragma once
// The main window. It owns the one Session (the document and this surface) and
// the playback controller, lays out every control at its designed place, binds
// each control's event to its handler, and is the Surface the handlers write
// to. Its dialogs are real ones (ui/QtDialogs.h) unless others are put in.
//
// Every handler runs through guarded(): an exception that escapes it is shown
// in a message box titled "Quillstone", that handler ends, the program goes on.

#include "session/PlaybackController.h"
#include "session/Session.h"
#include "session/Surface.h"
#include "ui/Inbox.h"
#include "ui/KeyMap.h"
#include "ui/QtDialogs.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <deque>
#include <map>
#include <vector>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QAction;
class QKeyEvent;
class QMessageBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;

namespace qs {
class MciChannel;
}

namespace qs::ui {

// The tick step that keeps a slider's ticks at least 4 px apart.
int readableTickInterval(int range, int widthPx);

class AnalysisService;
class FindTracksDialog;
class ShortcutsDialog;
class StringGridView;
class TForm3;
class TForm5;
class TitlesDialog;
class TrackFilesDialog;

class TForm1 : public QMainWindow, public Surface {
    Q_OBJECT

public:
    explicit TForm1(MciChannel& channel);
    ~TForm1() override;

    Session& session() { return session_; }
    PlaybackController& controller() { return controller_; }
    TForm3& form3() { return *form3_; }
    TForm5& form5() { return *form5_; }
    FindTracksDialog& findTracks() { return *findTracks_; }
    // The analysis of the loaded recording, shared by Find Tracks and the
    // waveform panel; dropped on Open and Re-load.
    AnalysisService& analysis() { return *analysis_; }
    TitlesDialog& titles() { return *titles_; }
    TrackFilesDialog& trackFiles() { return *trackFiles_; }

    // The dialogs the window's surface uses: the real ones by default; null
    // puts them back. A test's scripted dialogs stay the caller's.
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs != nullptr ? dialogs : &qtDialogs_; }
    Dialogs& dialogs() { return *dialogs_; }
    // The real ones, whatever is set.
    QtDialogs& qtDialogs() { return qtDialogs_; }
    // The answer the next File > "Open" file request gets without asking: a
    // file named on the command line is opened this way, exactly as if it had
    // been chosen.
    void queueOpenAnswer(const std::string& path) { openAnswers_.push_back(path); }

    // Component handlers of this window.
    void Open1Click();
    void Exit1Click();
    void AboutQuillstone1Click();
    void Button9Click(); // "Change Dir"
    void FindTracksEntryClick();
    void ExportCueClick();     // File > "Export Cue Sheet..."
    void ImportBreaksClick();  // File > "Import Break Points..."
    void TitlesEntryClick();   // Tracks > "Titles..."
    void TrackFilesEntryClick(); // Tracks > "Track Files..."
    void UndoClick();            // Edit > "Undo"
    void RedoClick();            // Edit > "Redo"
    // Edit's entries name the step they take and are on when there is one.
    void refreshEditEntries();
    // Closes as the close box does but asks nothing about break points not
    // saved: a stop signal cannot wait for an answer.
    void closeUnasked();

    // While the track finder's pass reads the recording (on): Open, Re-load
    // and Generate Files stay off. What a handler sets for them meanwhile
    // (playback's enable sets, a break point enabling Generate) is kept and
    // takes effect when the hold ends (off); until then they read as off.
    void holdLoadAndGenerate(bool on);

    // Surface
    using QWidget::isEnabled;
    using QWidget::setEnabled;
    void setLabelText(LabelId, std::string_view text) override;
    std::string labelText(LabelId) const override;
    void setLabelVisible(LabelId, bool visible) override;
    bool labelVisible(LabelId) const override;
    void setEnabled(ControlId, bool enabled) override;
    bool isEnabled(ControlId) const override;
    void setRowCount(GridId, int rows) override;
    int rowCount(GridId) const override;
    void setCell(GridId, int col, int row, std::string_view text) override;
    std::string cell(GridId, int col, int row) const override;
    int currentRow(GridId) const override;
    void setCurrentRow(GridId, int row) override;
    void selectRowQuietly(GridId, int row) override;
    void setSliderRange(SliderId, int min, int max, int pageSize) override;
    void setSliderPosition(SliderId, int position) override;
    int sliderPosition(SliderId) const override;
    void setProgressRange(int min, int max) override;
    void setProgressPosition(int position) override;
    int progressPosition() const override;
    int progressMaximum() const override { return progressMax_; }
    void setTimerInterval(int ms) override;
    void setTimerEnabled(bool on) override;
    bool timerEnabled() const override;
    void showMessage(std::string_view text, std::string_view title, MessageIcon icon) override;
    Choice ask(const Question& question) override;
    std::optional<std::string> chooseOpenFile(const FileRequest& request) override;
    std::optional<ChosenFile> chooseSaveFile(const FileRequest& request) override;
    std::optional<std::string> chooseFolderName(const std::string& inFolder) override;
    void presetOutputFolder(const std::string& folder) override;
    std::string outputFolder() const override;
    // Queued to this window's thread, and run as a handler (guarded).
    void post(std::function<void()> fn) override;
    bool closing() const override { return closeRequested_; }

    // The components, named as the logic names them.
    QAction* Open1;
    QAction* ReloadEntry;    // presses "Re-load"
    QAction* ChangeDirEntry; // presses "Change Dir"
    QAction* GenerateEntry;  // presses "Generate Files"
    QAction* Exit1;
    QAction* ShortcutsEntry;
    QAction* AboutQuillstone1;
    QAction* ee1;
    QAction* FindTracksEntry;
    QAction* TrackFilesEntry;
    QAction* StopWritingEntry; // Tracks > "Stop Writing" (Esc): on only while tracks are written
    QAction* StopLoadingEntry; // File > "Stop Loading" (Esc): on only while a recording loads
    QAction* ExportCueEntry;
    QAction* ImportBreaksEntry;
    QAction* TitlesEntry;
    QAction* UndoEntry;
    QAction* RedoEntry;
    QMenu* File1;
    QMenu* Edit1;
    QMenu* Tracks1;
    QMenu* Help1;
    QMenu* PopupMenu1;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8, *Button9,
        *Button10;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11,
        *Label12, *Label13, *Label14, *Label15;
    QSlider *TrackBar1, *TrackBar2;
    QProgressBar* ProgressBar1;
    StringGridView *StringGrid1, *StringGrid2;
    QTimer Timer1;

    // The message boxes open now, innermost last.
    const std::vector<QMessageBox*>& openBoxes() const { return qtDialogs_.openBoxes(); }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class FindTracksDialog; // its handlers run guarded too
    friend class TitlesDialog;

    // Find Tracks and Track Files work on a loaded recording: on exactly
    // while one is.
    void updateRecordingEntries();
    // "Stop Writing" and "Stop Loading" on exactly while their job runs.
    void showJobStops();
    void buildMenus();
    void buildControls();
    void buildLabels(QWidget* client);
    void buildButtons(QWidget* client);
    void buildSlidersAndGrids(QWidget* client);
    void bindHandlers();
    void bindButtons();
    void bindMenus();
    void bindMirrors();
    // Runs one handler at the edge of a slot; see the class comment.
    void guarded(const std::function<void()>& handler);
    // The seconds grid's own keys; true when the key was one of them.
    bool secondsGridKey(QKeyEvent* key);
    void showShortcuts();
    QLabel* label(LabelId) const;
    QWidget* control(ControlId) const;
    StringGridView* grid(GridId) const;
    QSlider* slider(SliderId) const;

    // The save question is open now: a close arriving meanwhile is the same close.
    bool askingToLeave() const;

    QtDialogs qtDialogs_;
    Dialogs* dialogs_ = &qtDialogs_;
    Session session_;
    // The jobs' events to this thread (post). A child: deleted after every
    // member, the session's runner and its thread included.
    Inbox* inbox_ = new Inbox(this);
    PlaybackController controller_;
    std::unique_ptr<TForm3> form3_;
    std::unique_ptr<TForm5> form5_;
    // Declared after the session and the controls: it is torn down (its
    // worker stopped) before them.
    AnalysisService* analysis_; // a child: outlives findTracks_
    std::unique_ptr<FindTracksDialog> findTracks_;
    ShortcutsDialog* shortcuts_ = nullptr; // a child, made when first asked for
    std::unique_ptr<TitlesDialog> titles_;
    std::unique_ptr<TrackFilesDialog> trackFiles_;
    bool leaveUnasked_ = false;
    // The held controls' states to restore; empty when not held.
    std::map<ControlId, bool> held_;
    std::deque<std::string> openAnswers_;
    int progressMin_ = 0;
    int progressMax_ = 100;
    int handlerDepth_ = 0;
    bool closeRequested_ = false;
    // The stop-and-close question is open: a second close is the same one.
    bool askingToStop_ = false;
    // The close asked every question while tracks were written and the user
    // agreed: the close after the generation asks none again.
    bool leaveAgreed_ = false;
    // The menu entries that follow a button's state, by the button.
    std::multimap<QObject*, QAction*> mirroredBy_;
};

} // namespace qs::ui
