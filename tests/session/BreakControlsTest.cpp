// Break points, offsets, and the break list, track table and track grid
// derived from them, driven through the in-memory window.

#include "core/text/MessageTexts.h"
#include "core/text/TrackNaming.h"
#include "session/ApplyProposal.h"
#include "session/BreakControls.h"
#include "session/Undo.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::Desk;
using test::expectTracksConsistent;
using test::pcmFormat;
using test::TempDir;
using test::WavBuilder;
using test::writeWav;

using Row = std::array<std::string, 4>;

// Each test gets a fresh TempDir and Desk. file() writes silent recordings into that folder, and
// load() opens one of them. A message box after the open would mean the file was refused.
class Breaks : public testing::Test {
protected:
    // A quiet 8 kHz recording of the given length; nothing here depends on sound.
    std::string file(const std::string& name, double seconds, int rate = 8000)
    {
        // One channel at the given rate, with 8-bit samples.
        WavBuilder wav(pcmFormat(1, rate, 8));
        // The frame count is seconds times rate, with the cast dropping any fraction: 9.5 s at
        // 8000 Hz gives 76000 frames of value 0.
        wav.constant(static_cast<int64_t>(seconds * rate), 0);
        return writeWav(dir, name, wav);
    }
    void load(double seconds)
    {
        // Every load() writes to the same name, so a second call replaces the file the first one
        // wrote.
        d.open(file("rec.wav", seconds));
        ASSERT_TRUE(d.ui.messages.empty());
    }
    std::vector<double> breakList() const
    {
        const Document& doc = d.s.doc;
        // Only breakCount + 2 entries are meaningful: 0.0 first, then each break second in order,
        // then the duration. For example, one break at 4 in 9.5 s gives {0.0, 4.0, 9.5}.
        return {doc.breakList.begin(), doc.breakList.begin() + doc.breakCount + 2};
    }
    // Row 0 of the track grid is skipped, so track k sits on row k + 1. The four cells are the
    // file name, start, end and length.
    Row trackRow(int k) const { return d.gridRows(GridId::StringGrid2)[static_cast<size_t>(k + 1)]; }

    TempDir dir;
    Desk d;
};

TEST_F(Breaks, NineAndAHalfSecondsWithABreakAtFour)
{
    load(9.5);
    EXPECT_EQ(breakList(), (std::vector<double>{0.0, 9.5}));
    // Times are shown in whole seconds, so 9.5 s ends on 00:00:09.
    EXPECT_EQ(trackRow(0), (Row{"Track000.wav", "00:00:00", "00:00:09", "00:00:09"}));

    d.toggleAt(4);
    EXPECT_EQ(d.doc().breakCount, 1);
    EXPECT_EQ(d.doc().trackCount, 2);
    // Label5 shows the break count, and column 3 of the break's second in the seconds grid shows
    // "B".
    EXPECT_EQ(d.ui.labelText(LabelId::Label5), "1");
    EXPECT_EQ(d.secondCell(3, 4), "B");
    EXPECT_EQ(breakList(), (std::vector<double>{0.0, 4.0, 9.5}));
    EXPECT_EQ(d.doc().trackTable[0].start, 0.0);
    EXPECT_EQ(d.doc().trackTable[0].end, 4.0);
    EXPECT_EQ(d.doc().trackTable[1].start, 4.0);
    EXPECT_EQ(d.doc().trackTable[1].end, 9.5);
    EXPECT_EQ(trackRow(0), (Row{"Track000.wav", "00:00:00", "00:00:04", "00:00:04"}));
    // The second track runs from 4.0 to 9.5, so its length of 5.5 s is shown as 00:00:05.
    EXPECT_EQ(trackRow(1), (Row{"Track010.wav", "00:00:04", "00:00:09", "00:00:05"}));
    EXPECT_EQ(trackRow(2), (Row{}));
    // The track grid keeps 9 rows even though only the header and two tracks are filled. Rows past
    // the last track are blank.
    EXPECT_EQ(d.ui.rowCount(GridId::StringGrid2), 9);
    expectTracksConsistent(d.doc());
}

// Six tracks on the grid, then one way or another to fewer at once: no row
// below the tracks of now keeps a track of before.
TEST_F(Breaks, TheTrackGridShowsOnlyTheTracksOfNow)
{
    // Each case gives a way to reach fewer tracks in one go, and how many tracks remain after it.
    struct Case {
        const char* name;
        int tracksAfter;
        std::function<void()> fewer;
    };
    const Case cases[] = {
        {"undone back to no break", 1,
         [this] {
             // Undo is repeated until undoEdit reports there is nothing left, which takes away all
             // five breaks and leaves one track.
             while (undoEdit(d.s)) {
             }
         }},
        {"another recording opened", 1, [this] { d.open(file("other.wav", 9.0)); }},
        {"found tracks applied in place", 2,
         [this] { ASSERT_TRUE(applyAnswered(d.s, test::cutsAt({5.0}), Choice::Replace)); }},
    };
    // Each case starts from a freshly loaded 20 s recording, so whatever the previous case left
    // behind is replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(20);
        // Breaks at 2, 4, 6, 8 and 10 make six tracks, so trackRow(5) holds the sixth.
        for (const int second : {2, 4, 6, 8, 10})
            d.breakAt(second);
        ASSERT_EQ(trackRow(5)[0], "Track050.wav");
        c.fewer();
        ASSERT_EQ(d.doc().trackCount, c.tracksAfter);
        const auto rows = d.gridRows(GridId::StringGrid2);
        // Grid row tracksAfter + 1 is the first row below the last track now present. That row and
        // every row under it must be blank.
        for (size_t r = static_cast<size_t>(c.tracksAfter) + 1; r < rows.size(); ++r)
            EXPECT_EQ(rows[r], Row{}) << "row " << r;
        // The last remaining track must still have a name, so the blanking does not stop one row
        // too early.
        EXPECT_EQ(trackRow(c.tracksAfter - 1)[0].empty(), false);
    }
}

TEST_F(Breaks, OffsetsMoveNoBreakAndNoTrack)
{
    load(9.5);
    d.toggleAt(4);
    const auto tracks = d.gridRows(GridId::StringGrid2);
    const auto list = breakList();
    // Button3 is "Generate Files". Changing an offset must leave its state as it was.
    const bool generate = d.ui.isEnabled(ControlId::Button3);

    // The values include a negative one. Each write replaces the previous offset, and column 2
    // shows the milliseconds as text.
    for (int ms : {300, -120, 500}) {
        d.setOffset(4, ms);
        EXPECT_EQ(d.doc().secondTable[4].offsetMs, ms);
        EXPECT_EQ(d.secondCell(2, 4), std::to_string(ms));
    }
    EXPECT_EQ(d.secondCell(2, 3), "0") << "only the selected second's cell changes";
    EXPECT_EQ(d.secondCell(2, 5), "0");
    // Offsets are not part of the break list, so the track rows must come out unchanged.
    EXPECT_EQ(d.gridRows(GridId::StringGrid2), tracks);
    EXPECT_EQ(breakList(), list);
    EXPECT_EQ(d.ui.isEnabled(ControlId::Button3), generate);

    // The button acts on the selected second, which is still 4 from the last setOffset. It also
    // puts the Offset slider (TrackBar2) back to 0.
    Button5Click(d.s); // "Clear Offset"
    EXPECT_EQ(d.doc().secondTable[4].offsetMs, 0);
    EXPECT_EQ(d.secondCell(2, 4), "0");
    EXPECT_EQ(d.ui.sliderPosition(SliderId::TrackBar2), 0);
}

TEST_F(Breaks, BreakOnTheLastListedSecond)
{
    load(10.5);
    d.toggleAt(10);
    EXPECT_EQ(breakList(), (std::vector<double>{0.0, 10.0, 10.5}));
    EXPECT_EQ(d.doc().trackTable[1].start, 10.0);
    EXPECT_EQ(d.doc().trackTable[1].end, 10.5);
    // The last track runs from 10.0 to 10.5. Both ends are shown as 00:00:10, and 0.5 s is shown
    // as a length of 00:00:00.
    EXPECT_EQ(trackRow(1), (Row{"Track010.wav", "00:00:10", "00:00:10", "00:00:00"}));
}

TEST_F(Breaks, TogglingTwiceRestoresEverything)
{
    load(12.0);
    d.toggleAt(2);
    d.toggleAt(9);
    const auto tracks = d.gridRows(GridId::StringGrid2);
    const auto seconds = d.gridRows(GridId::StringGrid1);
    const auto list = breakList();
    const std::string count = d.ui.labelText(LabelId::Label5);
    const bool generate = d.ui.isEnabled(ControlId::Button3);

    d.toggleAt(5);
    // This check shows that the first toggle at 5 changed the tracks, so the second toggle really
    // has something to undo.
    EXPECT_NE(d.gridRows(GridId::StringGrid2), tracks);
    d.toggleAt(5);
    EXPECT_EQ(d.gridRows(GridId::StringGrid2), tracks);
    EXPECT_EQ(d.gridRows(GridId::StringGrid1), seconds);
    EXPECT_EQ(breakList(), list);
    EXPECT_EQ(d.ui.labelText(LabelId::Label5), count);
    EXPECT_EQ(d.ui.isEnabled(ControlId::Button3), generate);
    expectTracksConsistent(d.doc());
}

TEST_F(Breaks, TrackGridRowsFollowTheBreakCount)
{
    load(20.0);
    const struct {
        int breaks;
        // The row count follows max(9, breaks + 2), which is the header plus one row per track.
        // For example, 12 breaks make 13 tracks, which gives 14 rows.
        int rows;
    } steps[] = {{1, 9}, {3, 9}, {7, 9}, {8, 10}, {12, 14}, {8, 10}, {7, 9}, {3, 9}, {2, 9}, {0, 9}};
    int set = 0;
    for (const auto& step : steps) {
        // Adding toggles seconds 1, 2, … in turn, and removing toggles the highest second set. The
        // breaks therefore always occupy seconds 1 to set.
        while (set < step.breaks)
            d.toggleAt(++set);
        while (set > step.breaks)
            d.toggleAt(set--);
        SCOPED_TRACE(step.breaks);
        EXPECT_EQ(d.ui.rowCount(GridId::StringGrid2), step.rows);
        const int tracks = step.breaks + 1;
        EXPECT_EQ(trackRow(tracks - 1)[0], trackFileName(tracks - 1, ""));
        // The row of a track that a removed break took away is emptied.
        if (tracks + 1 < step.rows) {
            EXPECT_EQ(trackRow(tracks), Row{});
        }
        expectTracksConsistent(d.doc());
    }
}

TEST_F(Breaks, GenerateFilesFollowsTheFirstAndLastBreak)
{
    load(8.0);
    EXPECT_FALSE(d.ui.isEnabled(ControlId::Button3));
    const struct {
        int second;
        bool enabled;
    } steps[] = {{3, true}, {5, true}, {3, true}, {5, false}};
    for (const auto& step : steps) {
        d.toggleAt(step.second);
        EXPECT_EQ(d.ui.isEnabled(ControlId::Button3), step.enabled) << "after toggling " << step.second;
    }
}

struct QueryCase {
    const char* name;
    double seconds;
};

// This makes gtest print the case's name rather than the bytes of the struct.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

// This reuses the Breaks fixture, with a duration as the parameter.
class BreakQueries : public Breaks, public testing::WithParamInterface<QueryCase> {};

TEST_P(BreakQueries, AroundBreaksAtTenAndTwenty)
{
    load(GetParam().seconds);
    d.toggleAt(10);
    d.toggleAt(20);
    const Document& doc = d.doc();
    const struct {
        // The columns are: the second asked about, the seconds since the previous break, the next
        // break second and the previous break second. A second that holds a break reports 0 since
        // the previous one, and the earlier break as previous, as second 20 does with 10.
        int second, sincePrevious, next, previous;
    } rows[] = {
        {0, 0, 10, 0},   {5, 5, 10, 0},   {10, 0, 20, 0},  {15, 5, 20, 10},
        {20, 0, 29, 10}, {25, 5, 29, 20}, {29, 9, 29, 20},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(secondsSincePreviousBreak(doc, r.second), r.sincePrevious) << r.second;
        EXPECT_EQ(nextBreakSecond(doc, r.second), r.next) << r.second;
        EXPECT_EQ(previousBreakSecond(doc, r.second), r.previous) << r.second;
    }
}

INSTANTIATE_TEST_SUITE_P(Durations, BreakQueries,
                         testing::Values(QueryCase{"ThirtyAndAHalf", 30.5}, QueryCase{"ThirtyWhole", 30.0}),
                         [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST_F(Breaks, SubSecondRecordingKeepsTheQueriesOnSecondZero)
{
    load(0.5);
    // A half-second recording lists only second 0, so all three queries answer 0.
    EXPECT_EQ(nextBreakSecond(d.doc(), 0), 0);
    EXPECT_EQ(previousBreakSecond(d.doc(), 0), 0);
    EXPECT_EQ(secondsSincePreviousBreak(d.doc(), 0), 0);
}

TEST_F(Breaks, BreakOnSecondZeroIsRefusedAndChangesNothing)
{
    load(6.0);
    // A break at 3 gives the refusal a non-empty state to keep.
    d.toggleAt(3);
    const auto tracks = d.gridRows(GridId::StringGrid2);
    const auto seconds = d.gridRows(GridId::StringGrid1);
    const auto list = breakList();

    // "Break" and the popup's "Break/Unbreak" refuse it alike.
    for (void (*handler)(Session&) : {&Button10Click, &ee1Click}) {
        const size_t before = d.ui.messages.size();
        d.select(0);
        handler(d.s);
        ASSERT_EQ(d.ui.messages.size(), before + 1);
        EXPECT_EQ(d.ui.messages.back().text, msg::kBreakOnFirstSecond);
        EXPECT_EQ(d.ui.messages.back().title, msg::kBreakTitle);
        // A noBreak value of 1 means second 0 still carries no break.
        EXPECT_EQ(d.doc().secondTable[0].noBreak, 1);
        EXPECT_EQ(d.doc().breakCount, 1);
        EXPECT_EQ(d.ui.labelText(LabelId::Label5), "1");
        EXPECT_EQ(d.gridRows(GridId::StringGrid1), seconds);
        EXPECT_EQ(d.gridRows(GridId::StringGrid2), tracks);
        EXPECT_EQ(breakList(), list);
    }
    expectTracksConsistent(d.doc());
}

TEST_F(Breaks, The9999thBreakIsRefused)
{
    // 10001 one-frame seconds: room for 10000 break seconds. The first 9998
    // breaks are set in the document at once; toggling each would rebuild the
    // whole track grid 9998 times.
    d.open(file("long.wav", 10001, 1));
    ASSERT_TRUE(d.ui.messages.empty());
    // Setting noBreak to 0 marks a break on each of seconds 1 to kMaxBreaks, and breakCount is set
    // to match.
    for (int i = 1; i <= kMaxBreaks; ++i)
        d.doc().secondTable[static_cast<size_t>(i)].noBreak = 0;
    d.doc().breakCount = kMaxBreaks;
    // Marks written directly, not by an edit: the views are made from them.
    rebuildTrackTable(d.doc());
    rebuildTracks(d.s);
    expectTracksConsistent(d.doc());
    const auto tracks = d.gridRows(GridId::StringGrid2);

    // Second 10000 would be one break more than kMaxBreaks. It is refused with a single message,
    // and nothing changes.
    d.toggleAt(10000);
    ASSERT_EQ(d.ui.messages.size(), 1u);
    EXPECT_EQ(d.ui.messages.back().text, msg::kTooManyBreaks);
    EXPECT_EQ(d.doc().breakCount, kMaxBreaks);
    EXPECT_EQ(d.doc().secondTable[10000].noBreak, 1);
    EXPECT_EQ(d.secondCell(3, 10000), "");
    EXPECT_EQ(d.gridRows(GridId::StringGrid2), tracks);

    // Removing one makes room again.
    d.toggleAt(9998);
    d.toggleAt(10000);
    EXPECT_EQ(d.ui.messages.size(), 1u);
    EXPECT_EQ(d.doc().breakCount, kMaxBreaks);
    EXPECT_EQ(d.secondCell(3, 10000), "B");
    // Index 0 holds 0.0 and breaks fill indexes 1 to kMaxBreaks in order, so the highest break,
    // 10000, is last.
    EXPECT_EQ(d.doc().breakList[kMaxBreaks], 10000.0);
    // The track grid shows kMaxBreaks + 1 tracks plus the header.
    EXPECT_EQ(d.ui.rowCount(GridId::StringGrid2), kMaxBreaks + 2);
    expectTracksConsistent(d.doc());
}

struct ShorterCase {
    const char* name;
    double seconds;
    std::vector<double> breakList;
};

void PrintTo(const ShorterCase& c, std::ostream* os) { *os << c.name; }

class ReloadShorter : public Breaks, public testing::WithParamInterface<ShorterCase> {};

TEST_P(ReloadShorter, DropsBreaksOnSecondsNoLongerListed)
{
    const std::string path = file("rec.wav", 20.0);
    d.open(path);
    d.toggleAt(5);
    d.toggleAt(15);
    // The offset on second 5 must survive the Re-load together with the break on that second.
    d.setOffset(5, 200);

    // The same path now holds a shorter recording.
    file("rec.wav", GetParam().seconds);
    d.reload();
    ASSERT_TRUE(d.ui.messages.empty());
    EXPECT_EQ(breakList(), GetParam().breakList);
    // The count of breaks kept is the list length minus its start and end entries. "Ten" keeps 1,
    // and "FifteenAndAHalf" keeps 2.
    const int kept = static_cast<int>(GetParam().breakList.size()) - 2;
    EXPECT_EQ(d.ui.labelText(LabelId::Label5), std::to_string(kept));
    EXPECT_EQ(d.secondCell(3, 5), "B");
    EXPECT_EQ(d.secondCell(2, 5), "200");
    expectTracksConsistent(d.doc());
    EXPECT_EQ(trackRow(kept)[0], trackFileName(kept, ""));
    EXPECT_EQ(trackRow(kept + 1), Row{});
}

INSTANTIATE_TEST_SUITE_P(Lengths, ReloadShorter,
                         testing::Values(ShorterCase{"Ten", 10.0, {0.0, 5.0, 10.0}},
                                         ShorterCase{"FifteenWhole", 15.0, {0.0, 5.0, 15.0}},
                                         ShorterCase{"FifteenAndAHalf", 15.5, {0.0, 5.0, 15.0, 15.5}}),
                         [](const testing::TestParamInfo<ShorterCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qs
