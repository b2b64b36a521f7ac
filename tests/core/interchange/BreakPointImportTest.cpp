// The import: times placed on the recording's seconds, refused with their
// line when they cannot be cuts there; the break points replaced, or added
// to with the titles following their tracks.

#include "core/interchange/BreakPointImport.h"
#include "tests/core/interchange/InterchangeFixture.h"

namespace qs::test {
namespace {

TEST_F(CueAndLabelFiles, RefusalsNameTheirLine)
{
    // Each text must fail with exactly this message and import no time, checked against the hour
    // at 1000 frames a second. Times in a list must lie before the end, at most at 3599.500 s, and
    // must rise. They must also round to different milliseconds and fall on different seconds:
    // 10.2 and 10.4 both take second 10. Cue INDEX times count 75 frames a second, so 62:05:38 is
    // 3725.507 s and 59:59:74 is 3599.987 s, which is inside the audio but past the last cut.
    expectRefusals(*hour, {
        {"1\n2\n3\n4\n5\n6\n3725.5\n", "line 7: 3725.5 lies beyond the recording's end (1:00:00.000)"},
        {"3600\n", "line 1: 3600 lies beyond the recording's end (1:00:00.000)"},
        // Times no recording reaches: none wraps an int into the recording.
        {"71582789:00 wrap\n", "line 1: 71582789:00 lies beyond the recording's end (1:00:00.000)"},
        {"999999:00:00\n", "line 1: 999999:00:00 lies beyond the recording's end (1:00:00.000)"},
        {"999999999.999999999\n", "line 1: 999999999.999999999 lies beyond the recording's end (1:00:00.000)"},
        {"10\n999999:59:59.999\n", "line 2: 999999:59:59.999 lies beyond the recording's end (1:00:00.000)"},
        // Inside the audio, but later than second 3599 can cut.
        {"3599.501\n", "line 1: 3599.501 lies past the last cut a break point can make (3599.500 s, second 3599 +500 ms)"},
        {"3599.9999\n", "line 1: 3599.9999 lies past the last cut a break point can make (3599.500 s, second 3599 +500 ms)"},
        {"10\n\n8\n", "line 3: 8.000 s does not come after 10.000 s (line 1): the times must rise"},
        {"10\n10\n", "line 2: 10.000 s does not come after 10.000 s (line 1): the times must rise"},
        {"12.4996\n12.5004 x\n",
         "line 2: 12.5004 cuts at 12.500 s, as 12.4996 (line 1) does: the track between them would be empty"},
        {"0.4996\n0:00:00.5004\n",
         "line 2: 0:00:00.5004 cuts at 0.500 s, as 0.4996 (line 1) does: the track between them would be empty"},
        {"10.2\n10.4\n", "line 2: 10.400 s falls on second 10, as 10.200 s (line 1) does: a second carries one break point"},
        {"0.2\n0.3\n", "line 2: 0.300 s falls on second 0, as 0.200 s (line 1) does: a second carries one break point"},
        {"", "the list of times holds no times"},
        {"\xEF\xBB\xBF\r\n\r\n", "the list of times holds no times"},
        {"1.0\t2.0\ta\n3725.5\t3726\tb\n", "line 2: 3725.5 lies beyond the recording's end (1:00:00.000)"},
        {"999999999,5\t0\t\n", "line 1: 999999999,5 lies beyond the recording's end (1:00:00.000)"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 01 62:05:38\n",
         "line 5: 62:05:38 lies beyond the recording's end (1:00:00.000)"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 9999:59:74\n",
         "line 3: 9999:59:74 lies beyond the recording's end (1:00:00.000)"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 01 59:59:74\n",
         "line 5: 59:59:74 lies past the last cut a break point can make (3599.500 s, second 3599 +500 ms)"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:09:00\n  TRACK 02 AUDIO\n"
         "    INDEX 01 00:08:00\n",
         "line 5: 8.000 s does not come after 9.000 s (line 3): the times must rise"},
        {"FILE \"side.wav\" WAVE\n", "the cue sheet holds no times"},
    });
}

// The last second of a recording that ends between seconds is a second of
// its own: a time inside it is a cut that second can make, up to the end.
TEST_F(CueAndLabelFiles, ATimeInTheLastSecondIsInsideTheRecording)
{
    const std::string path = (*dir / "tail.wav").string();
    WavBuilder({1, 1, 1000, 8, false}).silence(20.5).write(path);
    const auto doc = load(path);
    // Second 20 is listed although only its first half lies in the audio, so a cut on it can fall
    // after 20.000 s.
    ASSERT_EQ(lastListed(*doc), 20);
    const std::string cue = "FILE \"tail.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                            "    INDEX 01 ";
    // The cue cases put track 01 at the start and track 02 in 75ths of a second: 00:20:30 is
    // 20.400 s, and 00:20:37 is 20.4933 s, rounded to 20.493. 00:19:74 is 19.987 s, which is
    // second 20 minus 13 ms. 00:20:38 is 20.507 s, past the end, and 20.4996 rounds to 20.500, the
    // end itself.
    const struct {
        std::string text;
        std::vector<Cut> cuts;
        const char* error;
    } cases[] = {
        {cue + "00:20:30\n", {{0, 0}, {20, 400}}, ""},
        {cue + "00:20:37\n", {{0, 0}, {20, 493}}, ""},
        {cue + "00:19:74\n", {{0, 0}, {20, -13}}, ""},
        {"20.499\n", {{20, 499}}, ""},
        {cue + "00:20:38\n", {}, "line 5: 00:20:38 lies beyond the recording's end (0:20.500)"},
        {"20.5\n", {}, "line 1: 20.5 lies beyond the recording's end (0:20.500)"},
        {"20.4996\n", {}, "line 1: 20.4996 cuts at 20.500 s, at the recording's end (0:20.500): the track after it would be empty"},
    };
    // A refused case must place no cut, and an accepted one must carry an empty error.
    for (const auto& c : cases) {
        const BreakPointImport imported = importBreakPoints(c.text, *doc);
        EXPECT_EQ(imported.error, c.error) << c.text;
        EXPECT_EQ(placed(imported), c.cuts) << c.text;
    }
}

TEST_F(CueAndLabelFiles, AtMost9998BreakPoints)
{
    // 10001 s at 10 frames a second: seconds 1 to 10000 could all take one.
    const std::string path = (*dir / "long.wav").string();
    WavBuilder({1, 1, 10, 8, false}).constant(100010, 0).write(path);
    const auto doc = load(path);
    // The leading 0 is the first track's start, not a break point, so seconds 1 to 9998 make 9998
    // break points and the count returned leaves the start out.
    std::string text = "0\n";
    for (int s = 1; s <= 9998; ++s)
        text += std::to_string(s) + "\n";
    const BreakPointImport full = importBreakPoints(text, *doc);
    ASSERT_TRUE(full.ok()) << full.error;
    EXPECT_EQ(applyImport(*doc, full), 9998);
    // 9999.25 lies inside the recording, on second 9999, so only the count refuses it, at the
    // 10000th line.
    text += "9999.25\n";
    EXPECT_EQ(importBreakPoints(text, *doc).error, "line 10000: more than 9998 break points, more than a recording can have");
    // Added to the break points there are: refused the same, nothing changed.
    AlbumTexts texts;
    // On its own the one time imports; the refusal comes from adding it to the 9998 applied above.
    const ImportAdded added = addImport(*doc, importBreakPoints("9999.25\n", *doc), texts);
    EXPECT_EQ(added.refusal, "the recording has 9998 break points and the file adds 1: more than 9998, more than a "
                             "recording can have");
    // Neither the count nor second 9999's offset has moved.
    EXPECT_EQ(doc->breakCount, 9998);
    EXPECT_EQ(offsetOf(*doc, 9999), 0);
}

TEST_F(CueAndLabelFiles, ImportReplacesEveryBreakPointAndTheStart)
{
    // The start at -200 ms and the break points on 5, 50 and 500 are all to be replaced.
    setCuts(*hour, {{0, -200}, {5, 100}, {50, -20}, {500, 0}});
    setOffsetAt(*hour, 7, 44); // an offset on a second without a break point stays
    // 0 sets the start back to 0 ms, 50.25 becomes second 50 +250, and 900 becomes a whole second.
    const BreakPointImport imported = importBreakPoints("0\n50.25\n900\n", *hour);
    ASSERT_TRUE(imported.ok()) << imported.error;
    // The return counts break points only, since the 0 line is the start.
    EXPECT_EQ(applyImport(*hour, imported), 2);
    // The table is rebuilt before trackCount is read: two break points make three tracks.
    rebuildTrackTable(*hour);
    EXPECT_EQ(cutsOf(*hour), (std::vector<Cut>{{50, 250}, {900, 0}}));
    // Second 5 lost its break point and its offset with it, while second 7's lone offset survives.
    EXPECT_EQ(offsetOf(*hour, 5), 0);
    EXPECT_EQ(offsetOf(*hour, 7), 44);
    EXPECT_EQ(hour->breakCount, 2);
    EXPECT_EQ(hour->trackCount, 3);
}

// Added to the break points there are: 0 (start), 5, 12 (+500) and 50
// (-20), titled Zero, Five, Twelve, Fifty.
TEST_F(CueAndLabelFiles, AddKeepsTheBreakPointsThereAreAndTheirTitles)
{
    // Track 02's INDEX 00:49:74 is 49.987 s, 7 ms after the 49.980 s cut on second 50 and so
    // within half a CD frame of it. Track 03 at 01:30:00 is a new cut on second 90.
    const std::string cue = "PERFORMER \"Theirs\"\nTITLE \"Record\"\nFILE \"side.wav\" WAVE\n"
                            "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n    TITLE \"Fifty again\"\n    INDEX 01 00:49:74\n"
                            "  TRACK 03 AUDIO\n    TITLE \"Ninety\"\n    INDEX 01 01:30:00\n";
    // In the cases, 70.5 cuts as second 71 -500, and 49.98 names the second 50 cut exactly, so it
    // only renames it. 12.5 is already carried by second 12 +500. 49.987 from a plain list is
    // refused where the cue grid took the same time as the existing cut. A start moved to 0.3 s is
    // taken from 0 but refused when the start is at 0.2 s already, and then even the 20 is not
    // added.
    const struct {
        const char* name;
        std::string text;
        int startBefore;
        std::vector<Cut> cuts; // after; as before when refused
        std::vector<std::string> titles;
        int added;
        const char* refusal;
    } cases[] = {
        {"new times between, the start's own says nothing", "0\n20 Twenty\n70.5\n", 0,
         {{5, 0}, {12, 500}, {20, 0}, {50, -20}, {71, -500}}, {"Zero", "Five", "Twelve", "Twenty", "Fifty"}, 2, ""},
        {"a time naming a cut there is adds nothing", "49.98 Fifty again\n100\n", 0,
         {{5, 0}, {12, 500}, {50, -20}, {100, 0}}, {"Zero", "Five", "Twelve", "Fifty again"}, 1, ""},
        {"the same cut carried by the second before", "12.5\n", 0, {{5, 0}, {12, 500}, {50, -20}},
         {"Zero", "Five", "Twelve", "Fifty"}, 0, ""},
        {"a cue sheet's cut within its grid is the same cut", cue, 0, {{5, 0}, {12, 500}, {50, -20}, {90, 0}},
         {"Zero", "Five", "Twelve", "Fifty again", "Ninety"}, 1, ""},
        {"a time list's is not", "49.987\n", 0, {{5, 0}, {12, 500}, {50, -20}}, {"Zero", "Five", "Twelve", "Fifty"}, 0,
         "line 1: 49.987 s falls on second 50, whose break point cuts at 49.980 s: a second carries one break point"},
        {"the start moved", "0.3\n", 0, {{0, 300}, {5, 0}, {12, 500}, {50, -20}}, {"Zero", "Five", "Twelve", "Fifty"}, 0,
         ""},
        {"the start moved elsewhere already", "0.3\n20\n", 200, {{0, 200}, {5, 0}, {12, 500}, {50, -20}},
         {"Zero", "Five", "Twelve", "Fifty"}, 0,
         "line 1: 0.300 s moves the first track's start, which the recording has at 0.200 s already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same four cuts and titles, so no case sees another's changes.
        setCuts(*hour, {{0, c.startBefore}, {5, 0}, {12, 500}, {50, -20}});
        // AlbumTexts lists album, album artist, date and genre before the tracks, so Mine is the
        // album artist and the album is empty.
        AlbumTexts texts{"", "Mine", "", "", {{"Zero", ""}, {"Five", ""}, {"Twelve", ""}, {"Fifty", ""}}};
        const BreakPointImport imported = importBreakPoints(c.text, *hour);
        // Every text here imports on its own; refusals come only from adding it to what the
        // recording has.
        ASSERT_TRUE(imported.ok()) << imported.error;
        // Titles go with the tracks the cuts make: in the first case Twenty lands between Twelve
        // and Fifty, as second 20 lies between their cuts.
        const ImportAdded added = addImport(*hour, imported, texts);
        rebuildTrackTable(*hour);
        EXPECT_EQ(added.refusal, c.refusal);
        EXPECT_EQ(added.added, c.added);
        EXPECT_EQ(cutsOf(*hour), c.cuts);
        std::vector<std::string> titles;
        for (const TrackText& t : texts.tracks)
            titles.push_back(t.title);
        EXPECT_EQ(titles, c.titles);
        // The file's album fields replace those it gives, as a replace
        // takes them; what it does not give stays.
        EXPECT_EQ(texts.albumArtist, c.text == cue ? "Theirs" : "Mine");
        EXPECT_EQ(texts.album, c.text == cue ? "Record" : "");
    }
}

// Added cuts never leave a track empty: a time on the first track's moved
// start is that start, and a start moved onto the first break point is
// refused with nothing changed.
TEST_F(CueAndLabelFiles, AddNeverLeavesATrackEmpty)
{
    AlbumTexts texts;
    // The start sits at 0.500 s, and 0.5004 rounds to that millisecond, so it names the start and
    // only gives track 1 its title.
    setCuts(*hour, {{0, 500}, {5, 0}});
    ImportAdded added = addImport(*hour, importBreakPoints("0.5004 Start\n", *hour), texts);
    EXPECT_EQ(added.refusal, "");
    EXPECT_EQ(added.added, 0);
    EXPECT_EQ(cutsOf(*hour), (std::vector<Cut>{{0, 500}, {5, 0}}));
    ASSERT_FALSE(texts.tracks.empty());
    EXPECT_EQ(texts.tracks[0].title, "Start");

    // Now second 1's break point cuts at 0.500 s, and 0.4996 would move the start onto that same
    // millisecond.
    setCuts(*hour, {{1, -500}, {5, 0}});
    added = addImport(*hour, importBreakPoints("0.4996\n", *hour), texts);
    EXPECT_EQ(added.refusal, "The first track's start on second 0 (+500 ms) and the break point on second 1 (-500 ms) "
                             "both cut at 0.500 s: track 1, between them, would be empty. Move or remove one of them.");
    // A refusal adds nothing and leaves the break points as they were.
    EXPECT_EQ(added.added, 0);
    EXPECT_EQ(cutsOf(*hour), (std::vector<Cut>{{1, -500}, {5, 0}}));
}

} // namespace
} // namespace qs::test
