/*
 * Keeps every label, control state, grid, slider and the progress bar in arrays indexed by their
 * enum values, and counts each setter call under "name(control)". The user's actions, clickRow and
 * moveSlider, change state directly and then run the bound handlers, as the window's events would.
 * Dialogs answer from the public queues. Events posted from a job's thread wait in a mutex-guarded
 * queue until runPosted runs them on the test's thread; finishJobs repeats waiting and running
 * until the session's job has ended.
 */
#include "tests/support/MemorySurface.h"

#include "session/BreakControls.h"
#include "session/OpenReload.h"
#include "session/SecondSelection.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace qs {

namespace {
// Each enum value is used directly as an array index, so the enums' values must run from 0 without
// gaps.
size_t at(LabelId id) { return static_cast<size_t>(id); }
size_t at(ControlId id) { return static_cast<size_t>(id); }
size_t at(GridId id) { return static_cast<size_t>(id); }
size_t at(SliderId id) { return static_cast<size_t>(id); }

const char* nameOf(LabelId id)
{
    // Listed in LabelId's order; the names become the keys of calls.
    static const char* const names[] = {"Label2", "Label5", "Label6", "Label8", "Label9", "Label11", "Label12", "Label15"};
    return names[at(id)];
}
const char* nameOf(ControlId id)
{
    // Listed in ControlId's order, so the name at index i is the control whose value is i.
    static const char* const names[] = {"Button1",   "Button2",   "Button3",     "Button4",     "Button5", "Button6",
                                        "Button7",   "Button8",   "Button9",     "Button10",    "TrackBar1",
                                        "TrackBar2", "StringGrid1", "StringGrid2", "Open1",     "Form1"};
    return names[at(id)];
}
const char* nameOf(GridId id) { return id == GridId::StringGrid1 ? "StringGrid1" : "StringGrid2"; }
const char* nameOf(SliderId id) { return id == SliderId::TrackBar1 ? "TrackBar1" : "TrackBar2"; }

// E.g. "setCell" and "StringGrid1" give "setCell(StringGrid1)".
std::string called(const char* what, const char* control) { return std::string(what) + "(" + control + ")"; }
} // namespace

struct MemorySurface::PostQueue {
    // Guards events; post runs on a job's thread while runPosted and waitForPosted run on the
    // test's.
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> events;
};

MemorySurface::MemorySurface() : posted_(std::make_shared<PostQueue>())
{
    // The design texts, before the window's creation handler has run.
    labels_[at(LabelId::Label2)].text = "Label2";
    // Label11 and Label15 start with empty text.
    labels_[at(LabelId::Label5)].text = "0";
    labels_[at(LabelId::Label6)].text = "00:00:00";
    labels_[at(LabelId::Label8)].text = "Writing ...";
    labels_[at(LabelId::Label9)].text = "File is not opened";
    labels_[at(LabelId::Label12)].text = "00:00:00";
    enabled_.fill(true);
    for (GridCells& g : grids_)
        g.setRowCount(5);
    sliders_[at(SliderId::TrackBar2)] = {-500, 500, 10, 0};
}

void MemorySurface::setLabelText(LabelId id, std::string_view text)
{
    ++calls[called("setLabelText", nameOf(id))];
    labels_[at(id)].text.assign(text);
}

std::string MemorySurface::labelText(LabelId id) const { return labels_[at(id)].text; }

void MemorySurface::setLabelVisible(LabelId id, bool visible)
{
    ++calls[called("setLabelVisible", nameOf(id))];
    labels_[at(id)].visible = visible;
}

bool MemorySurface::labelVisible(LabelId id) const { return labels_[at(id)].visible; }

void MemorySurface::setEnabled(ControlId id, bool enabled)
{
    ++calls[called("setEnabled", nameOf(id))];
    enabled_[at(id)] = enabled;
}

bool MemorySurface::isEnabled(ControlId id) const { return enabled_[at(id)]; }

void MemorySurface::setRowCount(GridId id, int rows)
{
    ++calls[called("setRowCount", nameOf(id))];
    grids_[at(id)].setRowCount(rows);
    int& current = currentRows_[at(id)];
    // Keeps the current row inside the new grid: with 5 rows, row 7 becomes 4; with 1 row (the
    // heading only) it becomes 0. The lower bound never exceeds the upper, as std::clamp requires.
    current = std::clamp(current, std::min(1, rows - 1), std::max(rows - 1, 0));
}

int MemorySurface::rowCount(GridId id) const { return grids_[at(id)].rowCount(); }

void MemorySurface::setCell(GridId id, int col, int row, std::string_view text)
{
    ++calls[called("setCell", nameOf(id))];
    grids_[at(id)].setCell(col, row, text);
}

std::string MemorySurface::cell(GridId id, int col, int row) const { return grids_[at(id)].cell(col, row); }
int MemorySurface::currentRow(GridId id) const { return currentRows_[at(id)]; }

void MemorySurface::setCurrentRow(GridId id, int row)
{
    ++calls[called("setCurrentRow", nameOf(id))];
    // A row out of range, row 0 included, leaves the current row unchanged. Like selectRowQuietly,
    // this never runs the click handler; the two differ only in the name they are counted under.
    if (row >= 1 && row < rowCount(id))
        currentRows_[at(id)] = row;
}

void MemorySurface::selectRowQuietly(GridId id, int row)
{
    ++calls[called("selectRowQuietly", nameOf(id))];
    if (row >= 1 && row < rowCount(id))
        currentRows_[at(id)] = row;
}

void MemorySurface::clickRow(int row)
{
    // Not counted in calls, being the user's action; the handler runs even when row is already
    // current.
    if (row < 1 || row >= rowCount(GridId::StringGrid1))
        return;
    currentRows_[at(GridId::StringGrid1)] = row;
    if (onGrid1Click)
        onGrid1Click();
}

void MemorySurface::setSliderRange(SliderId id, int min, int max, int pageSize)
{
    ++calls[called("setSliderRange", nameOf(id))];
    Slider& s = sliders_[at(id)];
    s.min = min;
    s.max = max;
    s.page = pageSize;
    // The position is pulled into the new range, so a later moveSlider compares against a position
    // the slider can hold.
    s.position = std::clamp(s.position, s.min, s.max);
}

void MemorySurface::setSliderPosition(SliderId id, int position)
{
    ++calls[called("setSliderPosition", nameOf(id))];
    Slider& s = sliders_[at(id)];
    // Unlike moveSlider, the logic's own setting runs no change handler.
    s.position = std::clamp(position, s.min, s.max);
}

void MemorySurface::moveSlider(SliderId id, int position)
{
    Slider& s = sliders_[at(id)];
    const int held = std::clamp(position, s.min, s.max);
    // E.g. TrackBar2 at 0 moved to 600 is held at 500 and the handler runs; a second move to 700
    // is held at 500 again and runs nothing.
    if (held == s.position)
        return;
    s.position = held;
    if (onSliderChanged)
        onSliderChanged(id);
}

int MemorySurface::sliderPosition(SliderId id) const { return sliders_[at(id)].position; }

void MemorySurface::setProgressRange(int min, int max)
{
    ++calls["setProgressRange"];
    progress_.min = min;
    progress_.max = max;
    // max(min, max) keeps the clamp's bounds in order when max is below min: a range of 0 to -1
    // holds the position at 0.
    progress_.position = std::clamp(progress_.position, min, std::max(min, max));
}

void MemorySurface::setProgressPosition(int position)
{
    ++calls["setProgressPosition"];
    progress_.position = std::clamp(position, progress_.min, std::max(progress_.min, progress_.max));
    // Records the clamped value, not the one asked for.
    progressHistory.push_back(progress_.position);
}

void MemorySurface::showMessage(std::string_view text, std::string_view title, MessageIcon icon)
{
    ++calls["showMessage"];
    messages.push_back({std::string(text), std::string(title), icon});
    if (onMessage)
        onMessage(messages.back());
}

Choice MemorySurface::ask(const Question& question)
{
    ++calls["ask"];
    questions.push_back(question.title + ": " + question.text);
    asked.push_back(question);
    // For a Yes/No question the front of choiceAnswers is taken only if it is a third answer the
    // question offers; a queued Yes or No there is left for a later question.
    if (question.offers(Choice::Yes) && question.offers(Choice::No)) {
        // A third answer beside Yes and No comes from the other queue.
        if (!choiceAnswers.empty() && choiceAnswers.front() != Choice::Yes && choiceAnswers.front() != Choice::No &&
            question.offers(choiceAnswers.front())) {
            const Choice answer = choiceAnswers.front();
            choiceAnswers.pop_front();
            return answer;
        }
        if (yesNoAnswers.empty())
            return Choice::Yes;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer ? Choice::Yes : Choice::No;
    }
    // Taken without checking that the question offers it.
    if (!choiceAnswers.empty()) {
        const Choice answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }
    return question.offers(Choice::Discard) ? Choice::Discard : Choice::Cancel;
}

std::optional<std::string> MemorySurface::chooseOpenFile(const FileRequest& request)
{
    ++calls["chooseOpenFile"];
    openRequests.push_back(request);
    if (openAnswers.empty())
        return std::nullopt;
    // A queued nullopt is consumed and answers cancel.
    std::optional<std::string> answer = std::move(openAnswers.front());
    openAnswers.pop_front();
    return answer;
}

std::optional<ChosenFile> MemorySurface::chooseSaveFile(const FileRequest&)
{
    ++calls["chooseSaveFile"];
    // Unlike chooseOpenFile, the request is not recorded.
    if (saveAnswers.empty())
        return std::nullopt;
    std::optional<ChosenFile> answer = std::move(saveAnswers.front());
    saveAnswers.pop_front();
    return answer;
}

std::optional<std::string> MemorySurface::chooseFolderName(const std::string&)
{
    ++calls["chooseFolderName"];
    if (folderNameAnswers.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(folderNameAnswers.front());
    folderNameAnswers.pop_front();
    return answer;
}


void MemorySurface::post(std::function<void()> fn)
{
    const std::lock_guard lock(posted_->m);
    posted_->events.push_back(std::move(fn));
    // Wakes waitForPosted.
    posted_->cv.notify_all();
}

bool MemorySurface::runPosted()
{
    bool ran = false;
    for (;;) {
        std::function<void()> next;
        {
            const std::lock_guard lock(posted_->m);
            if (posted_->events.empty())
                return ran;
            // The event is moved out and the lock released before it runs, so it can post further
            // events without locking the non-recursive mutex twice, and a job's thread can post
            // meanwhile.
            next = std::move(posted_->events.front());
            posted_->events.pop_front();
        }
        ran = true;
        ++postedRuns;
        next();
        if (onPosted)
            onPosted();
    }
}

void MemorySurface::waitForPosted()
{
    std::unique_lock lock(posted_->m);
    // Returns at once if an event is already queued; the predicate also covers spurious wakeups.
    posted_->cv.wait(lock, [this] { return !posted_->events.empty(); });
}

void finishJobs(MemorySurface& ui, Session& s)
{
    // Each pass blocks until something is posted, then runs everything queued, including what
    // those events post.
    while (s.jobs.running()) {
        ui.waitForPosted();
        ui.runPosted();
    }
}

void bindDocumentHandlers(MemorySurface& ui, Session& s)
{
    // Captures the session by reference, so it must outlive every call of these handlers.
    ui.onSliderChanged = [&s](SliderId id) { id == SliderId::TrackBar1 ? TrackBar1Change(s) : TrackBar2Change(s); };
    ui.onGrid1Click = [&s] { StringGrid1Click(s); };
}

} // namespace qs
