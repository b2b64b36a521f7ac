// Titles stay with the music: every edit that moves, adds or removes cuts
// leaves each title on the track that starts at its cut.

#include "core/interchange/BreakPointImport.h"
#include "session/ApplyProposal.h"
#include "session/BreakControls.h"
#include "session/ImportExport.h"
#include "session/TrackTexts.h"
#include "session/Undo.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::cutsAt;
using test::Desk;
using test::pcmFormat;
using test::TempDir;
using test::WavBuilder;
using test::writeWav;
using Titles = std::vector<std::string>;

void importAdding(Desk& d, const char* times)
{
    const BreakPointImport imported = importBreakPoints(times, d.doc());
    ASSERT_TRUE(imported.ok()) << imported.error;
    importAnswered(d.s, imported, "times.txt", Choice::Add);
}

struct CutEdit {
    const char* name;
    std::function<void(Desk&)> edit;
    Titles titles; // of each track after the edit
};
void PrintTo(const CutEdit& c, std::ostream* os) { *os << c.name; }

class TitlesFollowCuts : public testing::TestWithParam<CutEdit> {};

// 20 s, cuts at 5 s and 10 s: tracks A, B and C.
TEST_P(TitlesFollowCuts, EachTitleStaysOnTheTrackStartingAtItsCut)
{
    TempDir dir;
    Desk d;
    WavBuilder wav(pcmFormat(1, 8000, 8));
    wav.constant(20 * 8000, 0);
    d.open(writeWav(dir, "rec.wav", wav));
    d.breakAt(5);
    d.breakAt(10);
    AlbumTexts texts;
    texts.album = "Album";
    texts.tracks = {{"A", "a"}, {"B", ""}, {"C", ""}};
    setTexts(d.s, texts);

    GetParam().edit(d);
    ASSERT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
    Titles titles;
    for (int k = 0; k < d.doc().trackCount; ++k)
        titles.push_back(d.s.texts.track(static_cast<size_t>(k)).title);
    EXPECT_EQ(titles, GetParam().titles);
    EXPECT_EQ(d.s.texts.album, "Album");
    EXPECT_EQ(d.s.texts.track(0).performer, "a");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TitlesFollowCuts,
    testing::Values(
        CutEdit{"BreakInsideTheFirstTrack", [](Desk& d) { d.breakAt(3); }, {"A", "", "B", "C"}},
        CutEdit{"BreakInsideTheLastTrack", [](Desk& d) { d.breakAt(15); }, {"A", "B", "C", ""}},
        CutEdit{"FirstCutRemoved", [](Desk& d) { d.breakAt(5); }, {"A", "C"}},
        CutEdit{"LastCutRemoved", [](Desk& d) { d.breakAt(10); }, {"A", "B"}},
        CutEdit{"OffsetMovedFar", [](Desk& d) { d.offsetAt(5, 400); d.offsetAt(10, -500); }, {"A", "B", "C"}},
        CutEdit{"FirstTrackStartMoved", [](Desk& d) { d.offsetAt(0, 300); }, {"A", "B", "C"}},
        CutEdit{"OffsetKeysAndClearOffset",
                [](Desk& d) {
                    d.click(10);
                    nudgeOffset(d.s, -100);
                    Button5Click(d.s);
                },
                {"A", "B", "C"}},
        CutEdit{"ApplyReplacing", [](Desk& d) { applyAnswered(d.s, cutsAt({4.99, 9.4, 12.0}), Choice::Replace); },
                {"A", "B", "", ""}},
        // 9.5 s written on second 10 before, on second 9 after: the same cut.
        CutEdit{"ApplyAcrossAHalfSecond",
                [](Desk& d) {
                    d.offsetAt(10, -500);
                    applyAnswered(d.s, cutsAt({5.0, 9.495}), Choice::Replace);
                },
                {"A", "B", "C"}},
        CutEdit{"ApplyAdding", [](Desk& d) { applyAnswered(d.s, cutsAt({2.0, 15.0}), Choice::Add); },
                {"A", "", "B", "C", ""}},
        CutEdit{"ImportAdding", [](Desk& d) { importAdding(d, "0\n7\n"); }, {"A", "B", "", "C"}}),
    [](const testing::TestParamInfo<CutEdit>& info) { return std::string(info.param.name); });

// Texts kept past the last track (a file's titles for tracks not cut yet)
// stay past it; a new track does not take one.
TEST(TrackTexts, TextsPastTheTracksStayPastThem)
{
    const std::vector<TrackText> texts = {{"A", ""}, {"B", ""}, {"spare", ""}};
    const std::vector<TrackStart> before = {{0, 0}, {5, 5000}};
    const std::vector<TrackStart> after = {{0, 0}, {3, 3000}, {5, 5000}};
    EXPECT_EQ(textsOnStarts(texts, before, after),
              (std::vector<TrackText>{{"A", ""}, {}, {"B", ""}, {"spare", ""}}));
    EXPECT_EQ(textsOnStarts(texts, before, {{0, 0}}), (std::vector<TrackText>{{"A", ""}, {"spare", ""}}));
}

// One track list, pasted once: its titles and lengths together, one step
// to undo, and the titles reach the tracks once the cuts make as many.
class SleeveTrackList : public testing::Test {
protected:
    void SetUp() override
    {
        WavBuilder wav(pcmFormat(1, 8000, 8));
        wav.constant(20 * 8000, 0);
        d.open(writeWav(dir, "rec.wav", wav));
    }
    Titles titles()
    {
        Titles t;
        for (int k = 0; k < d.doc().trackCount; ++k)
            t.push_back(d.s.texts.track(static_cast<size_t>(k)).title);
        return t;
    }
    const SleeveList list{{"One", "Two", "Three"}, {300.0, 240.0, 330.0}};
    TempDir dir;
    Desk d;
};

TEST_F(SleeveTrackList, PastedInFindItsTitlesWaitForTheCutsThatMakeAsManyTracks)
{
    pasteSleeve(d.s, list);
    EXPECT_EQ(d.s.sleeve, list);
    EXPECT_EQ(titles(), Titles{""}) << "one track is not the list's three";
    EXPECT_EQ(undoText(d.s), "Undo Paste Track List");

    ASSERT_TRUE(applyAnswered(d.s, cutsAt({6.0, 12.0}), Choice::Add));
    EXPECT_EQ(titles(), (Titles{"One", "Two", "Three"}));

    // The apply and its titles are one step; the paste another.
    ASSERT_TRUE(undoEdit(d.s));
    EXPECT_EQ(titles(), Titles{""});
    EXPECT_EQ(d.s.sleeve, list);
    ASSERT_TRUE(undoEdit(d.s));
    EXPECT_EQ(d.s.sleeve, SleeveList{});
}

TEST_F(SleeveTrackList, ATitleTypedSinceStaysWhenTheCutsAreMadeAgain)
{
    d.breakAt(6);
    d.breakAt(12);
    pasteSleeve(d.s, list);
    EXPECT_EQ(titles(), (Titles{"One", "Two", "Three"})) << "as many tracks: on them at once";
    AlbumTexts texts = d.s.texts;
    texts.tracks[1].title = "Two (live)";
    setTexts(d.s, texts);
    ASSERT_TRUE(applyAnswered(d.s, cutsAt({6.0, 13.0}), Choice::Replace)); // the cut on 12 goes, one on 13 comes
    EXPECT_EQ(titles(), (Titles{"One", "Two (live)", "Three"}));
}

TEST_F(SleeveTrackList, TheTitlesDialogsListIsOneStepAndTheNextRecordingStartsWithout)
{
    AlbumTexts texts;
    texts.tracks = {{"One", ""}};
    setTexts(d.s, texts, list);
    EXPECT_EQ(d.s.sleeve, list);
    ASSERT_TRUE(undoEdit(d.s));
    EXPECT_EQ(d.s.sleeve, SleeveList{});
    EXPECT_TRUE(d.s.texts.tracks.empty());
    ASSERT_TRUE(redoEdit(d.s));

    // Typed lengths of another count drop the list's titles.
    setSleeveLengths(d.s, {100.0, 200.0});
    EXPECT_EQ(d.s.sleeve, (SleeveList{{}, {100.0, 200.0}}));
    EXPECT_EQ(undoText(d.s), "Undo Sleeve Lengths");

    WavBuilder wav(pcmFormat(1, 8000, 8));
    wav.constant(9 * 8000, 0);
    d.open(writeWav(dir, "other.wav", wav));
    EXPECT_EQ(d.s.sleeve, SleeveList{});
}

} // namespace
} // namespace qs
