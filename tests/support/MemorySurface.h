#pragma once
// A surface without a window: tests run the handlers on it and read back
// exactly the texts, states and positions a user would see. Its dialogs
// answer from scripted queues, and every call the logic makes on it is
// counted by name, so a test can see that each control is set once.

#include "session/GridCells.h"
#include "session/Surface.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qs {

class MemorySurface : public Surface {
public:
    struct Message {
        std::string text;
        std::string title;
        MessageIcon icon;
    };
    struct Slider {
        int min = 0, max = 100, page = 1, position = 0;
    };

    MemorySurface();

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
    int progressPosition() const override { return progress_.position; }
    int progressMaximum() const override { return progress_.max; }
    void setTimerInterval(int ms) override
    {
        ++calls["setTimerInterval"];
        timerInterval = ms;
    }
    void setTimerEnabled(bool on) override
    {
        ++calls["setTimerEnabled"];
        timerOn_ = on;
    }
    bool timerEnabled() const override { return timerOn_; }
    void showMessage(std::string_view text, std::string_view title, MessageIcon icon) override;
    Choice ask(const Question& question) override;
    std::optional<std::string> chooseOpenFile(const FileRequest& request) override;
    std::optional<ChosenFile> chooseSaveFile(const FileRequest& request) override;
    std::optional<std::string> chooseFolderName(const std::string& inFolder) override;
    void presetOutputFolder(const std::string& folder) override { outputFolder_ = folder; }
    std::string outputFolder() const override { return outputFolder_; }
    // Queued, run by runPosted on the test's thread (the window's).
    void post(std::function<void()> fn) override;
    bool closing() const override { return closing_; }

    const GridCells& grid(GridId id) const { return grids_[static_cast<size_t>(id)]; }
    const Slider& slider(SliderId id) const { return sliders_[static_cast<size_t>(id)]; }
    // As the output folder dialog's "Ok" would leave it.
    void chooseOutputFolder(const std::string& folder) { outputFolder_ = folder; }
    void requestClose() { closing_ = true; }

    // What the user does, as the window's bindings pass it on: a click on a
    // row of the seconds grid (the click handler runs, even for the row
    // already current), a slider moved (its change handler runs when the
    // position changes).
    void clickRow(int row);
    void moveSlider(SliderId id, int position);

    // What the window's event bindings would run. Unset handlers do nothing.
    std::function<void(SliderId)> onSliderChanged;
    std::function<void()> onGrid1Click;
    // Runs after each posted event: a test's way to act while a job runs
    // (the window's thread is free between a job's events).
    std::function<void()> onPosted;
    // Runs the events posted so far, and those they post, in order; false
    // when there were none.
    bool runPosted();
    // Waits until an event is posted (a job's thread posts it).
    void waitForPosted();
    // Called at every message box; the box itself never blocks.
    std::function<void(const Message&)> onMessage;

    // Answers for chooseOpenFile, taken in order; an empty queue answers "cancel".
    std::deque<std::optional<std::string>> openAnswers;
    // Every open dialog asked for.
    std::vector<FileRequest> openRequests;
    // Answers for chooseSaveFile and chooseFolderName; empty: "cancel".
    std::deque<std::optional<ChosenFile>> saveAnswers;
    std::deque<std::optional<std::string>> folderNameAnswers;
    // Answers for the questions with "Yes" and "No", taken in order; an
    // empty queue answers "Yes". Such a question's third answer (as "Write
    // the missing ones") is taken from choiceAnswers when it is next there.
    std::deque<bool> yesNoAnswers;
    // Answers for every other question; an empty queue answers "Discard"
    // where it is offered, else "Cancel": nothing written, nothing changed.
    std::deque<Choice> choiceAnswers;
    // Every question asked, as "title: text", and whole.
    std::vector<std::string> questions;
    std::vector<Question> asked;
    // How many times the logic called each setter, by "name(control)"
    // (e.g. "setSliderPosition(TrackBar2)"); the user's own actions above
    // are not counted.
    std::map<std::string, int> calls;
    std::vector<Message> messages;
    int timerInterval = 0;
    // The posted events run so far.
    int postedRuns = 0;
    // Every value ProgressBar1 was set to, for the tests of its steps.
    std::vector<int> progressHistory;

private:
    struct LabelState {
        std::string text;
        bool visible = true;
    };
    struct Progress {
        int min = 0, max = 100, position = 0;
    };

    std::array<LabelState, 8> labels_;
    std::array<bool, kControlCount> enabled_{};
    std::array<GridCells, 2> grids_;
    std::array<int, 2> currentRows_{1, 1};
    std::array<Slider, 2> sliders_;
    Progress progress_;
    bool timerOn_ = false;
    bool closing_ = false;
    std::string outputFolder_;
    struct PostQueue;
    std::shared_ptr<PostQueue> posted_;
};

class Session;
// Binds the in-memory surface's events to the document handlers (the sliders'
// change handlers and the seconds grid's click), as the window binds its own.
void bindDocumentHandlers(MemorySurface& ui, Session& s);
// Runs the posted events until the session's job has ended: what returning
// to the window's event loop until then does.
void finishJobs(MemorySurface& ui, Session& s);

} // namespace qs
