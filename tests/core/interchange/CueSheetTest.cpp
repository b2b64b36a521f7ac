// Cue sheets: the INDEX lines name the split's own cuts on the 1/75 s grid
// and read back to within it; the quirks rippers and burners write are read,
// everything else is refused with its line.

#include "core/interchange/CueSheet.h"
#include "tests/core/interchange/InterchangeFixture.h"

namespace qs::test {
namespace {

// cueTime rounds a frame at a rate to the nearest 75th of a second and writes minutes, seconds and
// frames. At 44.1 kHz a CD frame is 588 frames, so frame 44100 * 60 - 1 is 4499.998 CD frames and
// rounds up across the minute to 01:00:00. At 48 kHz a CD frame is 640 frames, so 320 is exactly
// half and rounds up; at 1000 Hz it is 13.33 frames.
TEST(CueTime, NearestCdFrameOfAFrame)
{
    const struct {
        int64_t frame;
        int64_t rate;
        const char* text;
    } cases[] = {
        {0, 44100, "00:00:00"},
        {588, 44100, "00:00:01"},         // one CD frame is 588 frames at 44.1 kHz
        {293, 44100, "00:00:00"},         // under half a CD frame
        {294, 44100, "00:00:01"},         // half rounds up
        {44100 * 60 - 1, 44100, "01:00:00"},
        {44100 * 59 + 588 * 74, 44100, "00:59:74"},
        {int64_t{44100} * 6000, 44100, "100:00:00"}, // minutes in full beyond 99
        {int64_t{44100} * 60000 + 588 * 3, 44100, "1000:00:03"},
        {320, 48000, "00:00:01"},
        {13, 1000, "00:00:01"},           // 0.975 CD frames
        {7, 1000, "00:00:01"},            // 0.525
        {6, 1000, "00:00:00"},            // 0.45
    };
    for (const auto& c : cases)
        EXPECT_EQ(cueTime(c.frame, c.rate), c.text) << c.frame << " at " << c.rate;
}

TEST_F(CueAndLabelFiles, CueSheetIndexesTheExactCutFrames)
{
    // At 44.1 kHz: 10 s + 250 ms is frame 452025, 768.75 CD frames; 15 s -
    // 120 ms is frame 656208, 1116 CD frames exactly; 19 s + 7 ms truncates
    // 308.7 frames to 838208, 1425.52 CD frames.
    setCuts(*cd, {{5, 0}, {10, 250}, {15, -120}, {19, 7}});
    const CueSheetText cue = cueSheetText(*cd);
    ASSERT_TRUE(cue.ok()) << cue.refusal;
    // Only tracks 03 and 05 carry a QUILLSTONE_CUT remark, because their cuts fall between CD
    // frames. The cuts at 5 s and 14.880 s land on whole CD frames, so their INDEX alone gives
    // them back.
    EXPECT_EQ(cue.text, "FILE \"cd.wav\" WAVE\n"
                        "  TRACK 01 AUDIO\n"
                        "    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n"
                        "    INDEX 01 00:05:00\n"
                        "  TRACK 03 AUDIO\n"
                        "    REM QUILLSTONE_CUT 10.250\n"
                        "    INDEX 01 00:10:19\n"
                        "  TRACK 04 AUDIO\n"
                        "    INDEX 01 00:14:66\n"
                        "  TRACK 05 AUDIO\n"
                        "    REM QUILLSTONE_CUT 19.007\n"
                        "    INDEX 01 00:19:01\n");
}

TEST_F(CueAndLabelFiles, CueSheetTrackOneStartsTheFileWhateverSecondZeroCarries)
{
    // The start's +300 ms offset does not reach the sheet: track 01 indexes 00:00:00 and no remark
    // follows it.
    setCuts(*cd, {{0, 300}, {4, 0}});
    EXPECT_EQ(cueSheetText(*cd).text, "FILE \"cd.wav\" WAVE\n"
                                      "  TRACK 01 AUDIO\n"
                                      "    INDEX 01 00:00:00\n"
                                      "  TRACK 02 AUDIO\n"
                                      "    INDEX 01 00:04:00\n");
}

TEST_F(CueAndLabelFiles, CueSheetTitlesAreQuotedSafely)
{
    setCuts(*cd, {{5, 0}, {9, 0}});
    // Double quotes become single ones and each control character becomes one blank, so CR LF
    // turns into two spaces. An empty TrackText writes neither TITLE nor PERFORMER, and an empty
    // performer alone is left out.
    const std::vector<TrackText> texts = {
        {"Say \"Hi\"\r\nagain", "The \"Band\""},
        {},
        {"Tab\there", ""},
    };
    EXPECT_EQ(cueSheetText(*cd, texts).text, "FILE \"cd.wav\" WAVE\n"
                                             "  TRACK 01 AUDIO\n"
                                             "    TITLE \"Say 'Hi'  again\"\n"
                                             "    PERFORMER \"The 'Band'\"\n"
                                             "    INDEX 01 00:00:00\n"
                                             "  TRACK 02 AUDIO\n"
                                             "    INDEX 01 00:05:00\n"
                                             "  TRACK 03 AUDIO\n"
                                             "    TITLE \"Tab here\"\n"
                                             "    INDEX 01 00:09:00\n");
    // The file's own name, quotes and all, can break no line either.
    cd->sourcePath = (*dir / "a \"live\"\nset.wav").string();
    EXPECT_TRUE(cueSheetText(*cd).text.starts_with("FILE \"a 'live' set.wav\" WAVE\n"));
    // A C1 control (U+009B, a terminal's CSI) as a C0 one: one blank.
    EXPECT_NE(cueSheetText(*cd, std::vector<TrackText>{{"csi\xC2\x9B" "31m", "\xC2\x85"}}).text.find("TITLE \"csi 31m\"\n    PERFORMER \" \"\n"),
              std::string::npos);
}

TEST_F(CueAndLabelFiles, CueSheetCarriesTheAlbumTextsBothWays)
{
    setCuts(*cd, {{5, 0}, {9, 0}});
    // The album fields go before FILE: genre and date as REM lines with only the genre quoted,
    // then PERFORMER and TITLE.
    AlbumTexts album;
    album.album = "Live \"at\" Home";
    album.albumArtist = "The Band";
    album.date = "1971-03-05";
    album.genre = "Hard Rock";
    album.tracks = {{"One", "A"}, {}, {"Three", ""}};
    const CueSheetText cue = cueSheetText(*cd, album);
    EXPECT_EQ(cue.text, "REM GENRE \"Hard Rock\"\n"
                        "REM DATE 1971-03-05\n"
                        "PERFORMER \"The Band\"\n"
                        "TITLE \"Live 'at' Home\"\n"
                        "FILE \"cd.wav\" WAVE\n"
                        "  TRACK 01 AUDIO\n"
                        "    TITLE \"One\"\n"
                        "    PERFORMER \"A\"\n"
                        "    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n"
                        "    INDEX 01 00:05:00\n"
                        "  TRACK 03 AUDIO\n"
                        "    TITLE \"Three\"\n"
                        "    INDEX 01 00:09:00\n");
    // Read back, everything matches except the album title, whose double quotes were written as
    // single ones.
    AlbumTexts back = album;
    back.album = "Live 'at' Home";
    EXPECT_EQ(importBreakPoints(cue.text, *cd).albumTexts(), back);

    // As rippers write them: unquoted, other remarks beside; other formats
    // have no album.
    const BreakPointImport ripped = importBreakPoints(
        "REM GENRE Rock\nREM DATE 1977\nREM COMMENT \"ExactAudioCopy\"\nPERFORMER Disc\nTITLE \"Album\"\n"
        "FILE \"cd.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n",
        *cd);
    // The ripped sheet's unquoted genre and performer are read as bare words, and REM COMMENT is
    // passed over.
    AlbumTexts expected{"Album", "Disc", "1977", "Rock", {{"One", ""}}};
    EXPECT_EQ(ripped.albumTexts(), expected);
    // A label file of start, end and label columns gives track titles only: its first label is
    // empty and its second is Two.
    expected = {"", "", "", "", {{}, {"Two", ""}}};
    EXPECT_EQ(importBreakPoints("0.000000\t5.000000\t\n5.000000\t9.000000\tTwo\n", *cd).albumTexts(), expected);
}

TEST_F(CueAndLabelFiles, CueSheetNumbersAtMost99Tracks)
{
    // Break points every 10 s up to 980 make 99 tracks, the last at 980 s, which is 16:20:00.
    std::vector<Cut> cuts;
    for (int s = 1; s <= 98; ++s)
        cuts.push_back({s * 10, 0});
    setCuts(*hour, cuts);
    const CueSheetText ninetyNine = cueSheetText(*hour);
    ASSERT_TRUE(ninetyNine.ok()) << ninetyNine.refusal;
    EXPECT_NE(ninetyNine.text.find("  TRACK 99 AUDIO\n    INDEX 01 16:20:00\n"), std::string::npos);

    // One more makes 100 tracks: the whole sheet is refused and its text stays empty.
    cuts.push_back({990, 0});
    setCuts(*hour, cuts);
    const CueSheetText hundred = cueSheetText(*hour);
    EXPECT_FALSE(hundred.ok());
    EXPECT_EQ(hundred.text, "");
    EXPECT_EQ(hundred.refusal, "A cue sheet numbers at most 99 tracks; the break points make 100.");
}

TEST_F(CueAndLabelFiles, CueSheetRoundTripIsWithinItsGrid)
{
    // A CD frame is 13.3 ms: a cut comes back within half of it, 7 ms, and
    // may then lie on the neighbouring second. Track 01 is always the start.
    for (Document* doc : {hour.get(), cd.get()}) {
        // Second 0's offset is dropped, since the sheet always starts track 01 at 00:00:00.
        // Seconds the recording does not list are dropped too, which thins the sets for the 20 s
        // recording.
        for (auto cuts : kRoundTrips) {
            if (!cuts.empty() && cuts.front().second == 0)
                cuts.erase(cuts.begin());
            std::erase_if(cuts, [&](const Cut& c) { return c.second > lastListed(*doc); });
            setCuts(*doc, cuts);
            const CueSheetText cue = cueSheetText(*doc);
            ASSERT_TRUE(cue.ok());
            // A fresh document is loaded from the same file, so no sent cut survives except
            // through the sheet.
            const auto back = load(doc->sourcePath);
            const std::vector<Cut> read = importInto(*back, cue.text);
            ASSERT_EQ(read.size(), cuts.size()) << cue.text;
            for (size_t i = 0; i < cuts.size(); ++i) {
                // Both cuts are counted in milliseconds from the start, so 60 +123 is 60123.
                const int sent = cuts[i].second * 1000 + cuts[i].offsetMs;
                const int got = read[i].second * 1000 + read[i].offsetMs;
                EXPECT_LE(std::abs(got - sent), 7) << cuts[i] << " came back as " << read[i] << "\n" << cue.text;
                // An offset within 490 ms stays at least 10 ms from the half second between
                // seconds, more than the 7 ms a cut can move, so its second must hold. An offset
                // near ±500 may cross to the neighbouring second.
                if (std::abs(cuts[i].offsetMs) <= 490) {
                    EXPECT_EQ(read[i].second, cuts[i].second) << cue.text;
                }
            }
        }
    }
}

// An INDEX moves a cut by up to 6.7 ms, hundreds of samples: the remark
// beside it brings every cut back to its frame, at rates whose frames are
// milliseconds, fall between them, or are odd.
TEST_F(CueAndLabelFiles, CueSheetRoundTripIsExact)
{
    // At 11025 frames a second a millisecond is 11.025 frames, so most cuts fall between frames.
    const std::string odd = (*dir / "odd.wav").string();
    WavBuilder({1, 1, 11025, 8, false}).silence(20.0).write(odd);
    const auto oddDoc = load(odd);
    const struct {
        Document* doc;
        std::vector<Cut> cuts;
    } rows[] = {
        {hour.get(), {{297, -420}, {567, -500}}}, // 4:56.580 and 9:26.500
        {hour.get(), {{1, 1}, {2, -1}, {3, 499}, {4, -499}, {600, 13}, {1800, -333}, {3599, 500}}},
        {cd.get(), {{3, 137}, {7, -263}, {11, 499}, {12, -499}, {19, 1}}},
        {cd.get(), {{1, -500}, {2, 500}, {3, -7}, {18, 333}}},
        {oddDoc.get(), {{1, 1}, {2, -500}, {5, 321}, {9, -77}, {19, 499}}},
    };
    for (const auto& r : rows) {
        setCuts(*r.doc, r.cuts);
        // The cut plan gives each track's first frame, and the sheet read into a fresh document
        // must yield the same frames, not just the same milliseconds.
        const CutPlan sent = makeCutPlan(*r.doc);
        const CueSheetText cue = cueSheetText(*r.doc);
        ASSERT_TRUE(cue.ok()) << cue.refusal;
        const auto back = load(r.doc->sourcePath);
        EXPECT_EQ(importInto(*back, cue.text), r.cuts) << cue.text;
        const CutPlan got = makeCutPlan(*back);
        ASSERT_EQ(got.tracks.size(), sent.tracks.size());
        for (size_t k = 0; k < sent.tracks.size(); ++k)
            EXPECT_EQ(got.tracks[k].firstFrame, sent.tracks[k].firstFrame) << "track " << k + 1 << "\n" << cue.text;
    }
    // 296.580 s is 22243.5 CD frames, which rounds up to 22244, or 04:56:44. The remark sits
    // between TRACK and INDEX.
    setCuts(*hour, {{297, -420}});
    EXPECT_NE(cueSheetText(*hour).text.find("  TRACK 02 AUDIO\n    REM QUILLSTONE_CUT 296.580\n"
                                            "    INDEX 01 04:56:44\n"),
              std::string::npos);
}

// The remark is taken only beside the INDEX it was written with: an INDEX
// another program moved is the cut, and a remark that does not read is
// passed over.
TEST_F(CueAndLabelFiles, CueSheetRemarkYieldsToAnEditedIndex)
{
    // Builds a two-track sheet whose track 02 has the given remark line just above the given
    // INDEX.
    const auto sheet = [](const std::string& remark, const std::string& index) {
        return "FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    " + remark +
               "\n    INDEX 01 " + index + "\n";
    };
    // When the remark is not taken, the INDEX decides. 04:56:44 is 296.5867 s, which is second 297
    // -413, and 04:56:45 is 296.600 s, which is second 297 -400. A lower-case remark with whole
    // seconds still counts beside its own INDEX.
    const struct {
        const char* name;
        std::string text;
        Cut cut;
    } rows[] = {
        {"the remark beside its INDEX", sheet("REM QUILLSTONE_CUT 296.580", "04:56:44"), {297, -420}},
        {"lower case, whole seconds", sheet("rem quillstone_cut 10", "00:10:00"), {10, 0}},
        {"an INDEX moved a frame", sheet("REM QUILLSTONE_CUT 296.580", "04:56:45"), {297, -400}},
        {"an INDEX moved seconds", sheet("REM QUILLSTONE_CUT 296.580", "04:58:00"), {298, 0}},
        {"a remark that does not read", sheet("REM QUILLSTONE_CUT 296,58x", "04:56:44"), {297, -413}},
        {"four decimals", sheet("REM QUILLSTONE_CUT 296.5801", "04:56:44"), {297, -413}},
        {"a word after it", sheet("REM QUILLSTONE_CUT 296.580 x", "04:56:44"), {297, -413}},
        {"past the end", sheet("REM QUILLSTONE_CUT 99999.000", "04:56:44"), {297, -413}},
    };
    for (const auto& r : rows) {
        const BreakPointImport imported = importBreakPoints(r.text, *hour);
        ASSERT_TRUE(imported.ok()) << r.name << ": " << imported.error;
        // Track 01 at 00:00:00 gives the first placed time; the second one is the time under test.
        ASSERT_EQ(placed(imported).size(), 2u) << r.name;
        EXPECT_EQ(placed(imported)[1], r.cut) << r.name;
    }
}

TEST_F(CueAndLabelFiles, CueSheetQuirksAreRead)
{
    // Each case must import in the cue format with these cuts and texts. 03:25:40 is 205.533 s,
    // which is second 206 -467, and 00:00:15 is 0.200 s, which moves the start. INDEX 00 is passed
    // over, so track 02 cuts at its INDEX 01, 602 s. Of several FILEs only the recording's counts,
    // with INDEX times from its own start, and its name still matches through a Windows path or
    // another case or extension.
    expectQuirks(*hour, {
        {"cue: BOM, CRLF, REM, blank lines, disc title, lower case",
         "\xEF\xBB\xBFREM GENRE Rock\r\nREM DATE 1977\r\nPERFORMER \"Disc\"\r\nTITLE \"Album\"\r\n"
         "FILE \"side.wav\" WAVE\r\n\r\n  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    PERFORMER \"A\"\r\n"
         "    INDEX 01 00:00:00\r\n  track 02 audio\r\n    title \"Two\"\r\n    index 01 03:25:40\r\n",
         BreakPointFormat::CueSheet, {{0, 0}, {206, -467}}, {{"One", "A"}, {"Two", ""}}},
        {"cue: 4-digit minutes, INDEX 00 and other commands ignored",
         "FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    FLAGS DCP\n    INDEX 01 0000:00:00\n"
         "  TRACK 02 AUDIO\n    ISRC USRC17607839\n    PREGAP 00:02:00\n    INDEX 00 0010:00:00\n"
         "    INDEX 01 0010:02:00\n  TRACK 03 AUDIO\n    INDEX 01 59:59:00\n",
         BreakPointFormat::CueSheet, {{0, 0}, {602, 0}, {3599, 0}}, {{}, {}, {}}},
        {"cue: first track after the start",
         "FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"Hidden\"\n    INDEX 01 00:00:15\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n",
         BreakPointFormat::CueSheet, {{0, 200}, {1, 0}}, {{"Hidden", ""}, {}}},
        {"cue: the lone FILE counts whatever it names, CR line ends",
         "FILE \"Album.flac\" WAVE\r  TRACK 01 AUDIO\r    INDEX 01 00:00:00\r  TRACK 02 AUDIO\r"
         "    INDEX 01 01:00:00\r",
         BreakPointFormat::CueSheet, {{0, 0}, {60, 0}}, {{}, {}}},
        {"cue: of several FILEs the one naming the recording, with a Windows path",
         "FILE \"other.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 01 00:07:00\nFILE \"C:\\rips\\side.wav\" WAVE\n  TRACK 03 AUDIO\n    TITLE \"Three\"\n"
         "    INDEX 01 00:00:00\n  TRACK 04 AUDIO\n    TITLE \"Four\"\n    INDEX 01 00:30:00\n",
         BreakPointFormat::CueSheet, {{0, 0}, {30, 0}}, {{"Three", ""}, {"Four", ""}}},
        {"cue: several FILEs, the recording's named with another case and extension",
         "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"SIDE.flac\" WAVE\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n    INDEX 01 00:09:00\n",
         BreakPointFormat::CueSheet, {{0, 0}, {9, 0}}, {{}, {}}},
        {"cue: quotes inside a title, unquoted title",
         "FILE side.wav WAVE\n  TRACK 01 AUDIO\n    TITLE \"The \"Best\" One\"\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    TITLE Plain words\n    INDEX 01 00:02:00\n",
         BreakPointFormat::CueSheet, {{0, 0}, {2, 0}}, {{"The \"Best\" One", ""}, {"Plain words", ""}}},
    });
}

TEST_F(CueAndLabelFiles, CueSheetRefusalsNameTheirLine)
{
    // Two FILEs, and neither is side.wav: the refusal names the second FILE's line.
    const std::string twoFiles = "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "FILE \"b.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    // Cue times need seconds under 60, frames under 75, at most four minute digits and colons
    // throughout. A track without INDEX 01 is refused at its TRACK line. A TRACK without a number,
    // an INDEX before any TRACK and a second INDEX 01 are refused too.
    expectRefusals(*hour, {
        {twoFiles, "line 4: the cue sheet names 2 files and none of them is side.wav"},
        {"FILE \"side.wav\" WAVE\nFILE \"side.wav\" WAVE\n", "line 2: a second FILE naming side.wav"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:61:00\n",
         "line 3: '00:61:00' is not a cue time (mm:ss:ff, 75 frames a second)"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:01:75\n",
         "line 3: '00:01:75' is not a cue time (mm:ss:ff, 75 frames a second)"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00000:01:00\n",
         "line 3: '00000:01:00' is not a cue time (mm:ss:ff, 75 frames a second)"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:01.00\n",
         "line 3: '00:01.00' is not a cue time (mm:ss:ff, 75 frames a second)"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"x\"\n",
         "line 4: track 02 has no INDEX 01"},
        {"FILE \"side.wav\" WAVE\n  TRACK AUDIO\n", "line 2: TRACK needs its number, not 'AUDIO'"},
        {"FILE \"side.wav\" WAVE\n    INDEX 01 00:00:00\n", "line 2: INDEX before any TRACK"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n    INDEX 01 00:01:00\n",
         "line 4: a second INDEX 01 in track 01"},
    });
}

} // namespace
} // namespace qs::test
