/*
 * Drives a Session over a MemorySurface the way a user drives the window, turning seconds into
 * grid rows, and checks a Document's break list, track table and counts against its break marks.
 * The constructor builds the session on the surface and binds the slider and grid events before
 * the creation handler runs. Open, reload and generate return only after finishJobs has run the
 * job's posted events to its end.
 */
#include "tests/support/Desk.h"

#include "core/document/Silence.h"
#include "session/BreakControls.h"
#include "session/FormCreate.h"
#include "session/GenerateFiles.h"
#include "session/OpenReload.h"

#include <gtest/gtest.h>

namespace qs::test {

// ui is declared before s in Desk, so the surface already exists when the session is built on it.
Desk::Desk() : s(ui)
{
    bindDocumentHandlers(ui, s);
    FormCreate(s);
}

void Desk::open(const std::string& path)
{
    // The open handler's file dialog takes this queued answer; with the queue empty it would
    // answer cancel.
    ui.openAnswers.push_back(path);
    Open1Click(s);
    finishJobs(ui, s);
}

void Desk::reload()
{
    Button4Click(s);
    finishJobs(ui, s);
}

void Desk::setZeroLevel(int level) { ui.moveSlider(SliderId::TrackBar1, level); }

// Row 0 of the seconds grid is its heading, so second n sits on row n + 1 (second 5 is row 6); a
// row outside the grid is ignored.
void Desk::select(int second) { ui.selectRowQuietly(GridId::StringGrid1, second + 1); }

void Desk::click(int second) { ui.clickRow(second + 1); }

void Desk::breakAt(int second)
{
    click(second);
    Button10Click(s);
}

void Desk::offsetAt(int second, int ms)
{
    click(second);
    // The move is clamped to the slider's range, and the change handler runs only if the clamped
    // position differs from the current one.
    ui.moveSlider(SliderId::TrackBar2, ms);
}

void Desk::generateInto(const std::string& folder)
{
    ui.chooseOutputFolder(folder);
    Button3Click(s);
    finishJobs(ui, s);
}

void Desk::toggleAt(int second)
{
    select(second);
    toggleBreak(s);
}

void Desk::setOffset(int second, int ms)
{
    select(second);
    ui.moveSlider(SliderId::TrackBar2, ms);
}

std::string Desk::soundColumn() const
{
    std::string column;
    // Starts at row 1 to skip the heading; cells "X", "" and "5" give "X.?".
    for (int row = 1; row < ui.rowCount(GridId::StringGrid1); ++row) {
        const std::string s1 = ui.cell(GridId::StringGrid1, 1, row);
        column += s1 == "X" ? 'X' : s1.empty() ? '.' : '?';
    }
    return column;
}

std::vector<std::array<std::string, 4>> Desk::gridRows(GridId id) const
{
    // Row 0, the heading, is included.
    std::vector<std::array<std::string, 4>> rows(static_cast<size_t>(ui.rowCount(id)));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][static_cast<size_t>(c)] = ui.cell(id, c, static_cast<int>(r));
    return rows;
}

std::array<bool, kControlCount> Desk::enabledStates() const
{
    std::array<bool, kControlCount> states{};
    for (int i = 0; i < kControlCount; ++i)
        states[static_cast<size_t>(i)] = ui.isEnabled(static_cast<ControlId>(i));
    return states;
}

std::string writeWav(const TempDir& dir, const std::string& name, const WavBuilder& wav)
{
    const std::string path = (dir / name).string();
    wav.write(path);
    return path;
}

void expectTracksConsistent(const Document& doc)
{
    const int32_t last = lastListedSecond(doc.waveInfo.duration);
    int32_t marked = 0;
    // Second 0 is never counted; a noBreak of 0 is a break mark.
    for (int32_t i = 1; i <= last; ++i)
        marked += doc.secondTable[static_cast<size_t>(i)].noBreak == 0 ? 1 : 0;
    EXPECT_EQ(doc.breakCount, marked) << "breakCount must count the break marks on listed seconds 1..n";
    EXPECT_EQ(doc.trackCount, doc.breakCount + 1);
    // These ASSERTs end the check before breakList and trackTable are indexed up to breakCount + 1
    // with a count out of range.
    ASSERT_GE(doc.breakCount, 0);
    ASSERT_LE(doc.breakCount, kMaxBreaks);

    const auto& list = doc.breakList;
    EXPECT_EQ(list[0], 0.0);
    for (int32_t k = 1; k <= doc.breakCount; ++k) {
        const double b = list[static_cast<size_t>(k)];
        EXPECT_GT(b, list[static_cast<size_t>(k - 1)]) << "entry " << k;
        EXPECT_EQ(b, static_cast<double>(static_cast<int32_t>(b))) << "entry " << k << " is no whole second";
        EXPECT_GE(b, 1.0);
        EXPECT_LE(b, static_cast<double>(last));
        // Guards the secondTable index, since a failed EXPECT above does not stop the loop.
        if (b >= 1.0 && b <= last) {
            EXPECT_EQ(doc.secondTable[static_cast<size_t>(b)].noBreak, 0) << "entry " << k << " has no break mark";
        }
    }
    EXPECT_EQ(list[static_cast<size_t>(doc.breakCount + 1)], doc.waveInfo.duration);
    // Example: duration 10.5 with breaks at 3 and 7 gives the list 0, 3, 7, 10.5 and the tracks 0
    // to 3, 3 to 7 and 7 to 10.5.
    for (int32_t k = 0; k < doc.trackCount; ++k) {
        EXPECT_EQ(doc.trackTable[static_cast<size_t>(k)].start, list[static_cast<size_t>(k)]) << "track " << k;
        EXPECT_EQ(doc.trackTable[static_cast<size_t>(k)].end, list[static_cast<size_t>(k + 1)]) << "track " << k;
    }
}

} // namespace qs::test
