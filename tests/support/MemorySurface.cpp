#include "tests/support/MemorySurface.h"

#include "session/FormCreate.h"
#include "session/SecondSelection.h"

#include <algorithm>

namespace qs {

namespace {
size_t at(LabelId id) { return static_cast<size_t>(id); }
size_t at(ControlId id) { return static_cast<size_t>(id); }
size_t at(GridId id) { return static_cast<size_t>(id); }
size_t at(SliderId id) { return static_cast<size_t>(id); }
} // namespace

MemorySurface::MemorySurface()
{
    // The design texts, before the window's creation handler has run.
    labels_[at(LabelId::Label2)].text = "Label2";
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

void MemorySurface::setLabelText(LabelId id, std::string_view text) { labels_[at(id)].text.assign(text); }
std::string MemorySurface::labelText(LabelId id) const { return labels_[at(id)].text; }
void MemorySurface::setLabelVisible(LabelId id, bool visible) { labels_[at(id)].visible = visible; }
bool MemorySurface::labelVisible(LabelId id) const { return labels_[at(id)].visible; }
void MemorySurface::setEnabled(ControlId id, bool enabled) { enabled_[at(id)] = enabled; }
bool MemorySurface::isEnabled(ControlId id) const { return enabled_[at(id)]; }

void MemorySurface::setRowCount(GridId id, int rows)
{
    grids_[at(id)].setRowCount(rows);
    int& current = currentRows_[at(id)];
    current = std::clamp(current, std::min(1, rows - 1), std::max(rows - 1, 0));
}

int MemorySurface::rowCount(GridId id) const { return grids_[at(id)].rowCount(); }
void MemorySurface::setCell(GridId id, int col, int row, std::string_view text) { grids_[at(id)].setCell(col, row, text); }
std::string MemorySurface::cell(GridId id, int col, int row) const { return grids_[at(id)].cell(col, row); }
int MemorySurface::currentRow(GridId id) const { return currentRows_[at(id)]; }

void MemorySurface::setCurrentRow(GridId id, int row)
{
    if (row < 1 || row >= rowCount(id))
        return;
    const bool changed = currentRows_[at(id)] != row;
    currentRows_[at(id)] = row;
    if (changed && id == GridId::StringGrid1 && onGrid1Click)
        onGrid1Click();
}

void MemorySurface::selectRowQuietly(GridId id, int row)
{
    if (row >= 1 && row < rowCount(id))
        currentRows_[at(id)] = row;
}

void MemorySurface::setSliderRange(SliderId id, int min, int max, int pageSize)
{
    Slider& s = sliders_[at(id)];
    s.min = min;
    s.max = max;
    s.page = pageSize;
    setSliderPosition(id, s.position);
}

void MemorySurface::setSliderPosition(SliderId id, int position)
{
    Slider& s = sliders_[at(id)];
    const int held = std::clamp(position, s.min, s.max);
    if (held == s.position)
        return;
    s.position = held;
    if (onSliderChanged)
        onSliderChanged(id);
}

int MemorySurface::sliderPosition(SliderId id) const { return sliders_[at(id)].position; }

void MemorySurface::setProgressRange(int min, int max)
{
    progress_.min = min;
    progress_.max = max;
    progress_.position = std::clamp(progress_.position, min, std::max(min, max));
}

void MemorySurface::setProgressPosition(int position)
{
    progress_.position = std::clamp(position, progress_.min, std::max(progress_.min, progress_.max));
    progressHistory.push_back(progress_.position);
}

void MemorySurface::showMessage(std::string_view text, std::string_view title, MessageIcon icon)
{
    messages.push_back({std::string(text), std::string(title), icon});
    if (onMessage)
        onMessage(messages.back());
}

std::optional<std::string> MemorySurface::askOpenFile()
{
    if (openAnswers.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(openAnswers.front());
    openAnswers.pop_front();
    return answer;
}

void MemorySurface::processEvents()
{
    ++processEventsCalls;
    if (onProcessEvents)
        onProcessEvents();
}

bool MemorySurface::askYesNo(std::string_view text, std::string_view title)
{
    questions.push_back(std::string(title) + ": " + std::string(text));
    if (yesNoAnswers.empty())
        return true;
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

void bindDocumentHandlers(MemorySurface& ui, Session& s)
{
    ui.onSliderChanged = [&s](SliderId id) { sliderChange(s, id); };
    ui.onGrid1Click = [&s] { StringGrid1Click(s); };
}

} // namespace qs
