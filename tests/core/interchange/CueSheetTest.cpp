// Cue sheets, label files and lists of times: the exports name the split's
// own cuts, and each format reads back into the same break points and
// offsets (a cue sheet to within its 1/75 s grid). Every quirk other programs
// write is read; everything else is refused with its line.

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "core/document/Recording.h"
#include "core/interchange/BreakPointFiles.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qs::test {
namespace {

// A break point and its offset; second 0 stands for the first track's start.
struct Cut {
    int second = 0;
    int offsetMs = 0;
    bool operator==(const Cut&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Cut& c)
{
    return os << c.second << (c.offsetMs < 0 ? "" : "+") << c.offsetMs;
}

std::unique_ptr<Document> load(const std::string& path)
{
    auto doc = makeDocument();
    LoadObserver quick;
    quick.measureSilence = false;
    EXPECT_TRUE(loadRecording(*doc, path, quick).loaded()) << path;
    doc->sourcePath = path;
    return doc;
}

// Second 0's offset (when set), then every break point with its offset.
std::vector<Cut> cutsOf(const Document& doc)
{
    std::vector<Cut> cuts;
    if (offsetOf(doc, 0) != 0)
        cuts.push_back({0, offsetOf(doc, 0)});
    for (int s = 1; s <= lastListed(doc); ++s)
        if (hasBreakAt(doc, s))
            cuts.push_back({s, offsetOf(doc, s)});
    return cuts;
}

void setCuts(Document& doc, const std::vector<Cut>& cuts)
{
    clearBreakPoints(doc);
    setOffsetAt(doc, 0, 0);
    for (const Cut& c : cuts) {
        if (c.second > 0) {
            ASSERT_EQ(setBreakAt(doc, c.second, true), BreakEdit::Set) << c;
        }
        ASSERT_TRUE(setOffsetAt(doc, c.second, c.offsetMs)) << c;
    }
    rebuildTrackTable(doc);
}

std::vector<Cut> placed(const BreakPointImport& imported)
{
    std::vector<Cut> cuts;
    for (const ImportedTime& t : imported.times)
        cuts.push_back({t.at.second, t.at.offsetMs});
    return cuts;
}

// An hour at 1000 frames a second (seconds 0 to 3599 listed), and 20 s of CD
// rate, both written once: a frame of the first is a millisecond, the second
// has the rate whose cuts fall between milliseconds.
class CueAndLabelFiles : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        WavBuilder({1, 1, 1000, 8, false}).silence(3600.0).write(*dir / "side.wav");
        WavBuilder({1, 1, 44100, 8, false}).silence(20.0).write(*dir / "cd.wav");
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        hour = load((*dir / "side.wav").string());
        cd = load((*dir / "cd.wav").string());
    }

    // Imports text into doc, as the window's import does.
    std::vector<Cut> importInto(Document& doc, const std::string& text)
    {
        const BreakPointImport imported = importBreakPoints(text, doc);
        EXPECT_TRUE(imported.ok()) << imported.error << "\n" << text;
        applyImport(doc, imported);
        rebuildTrackTable(doc);
        return cutsOf(doc);
    }

    static TempDir* dir;
    std::unique_ptr<Document> hour;
    std::unique_ptr<Document> cd;
};

TempDir* CueAndLabelFiles::dir = nullptr;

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
    EXPECT_EQ(cue.text, "FILE \"cd.wav\" WAVE\n"
                        "  TRACK 01 AUDIO\n"
                        "    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n"
                        "    INDEX 01 00:05:00\n"
                        "  TRACK 03 AUDIO\n"
                        "    INDEX 01 00:10:19\n"
                        "  TRACK 04 AUDIO\n"
                        "    INDEX 01 00:14:66\n"
                        "  TRACK 05 AUDIO\n"
                        "    INDEX 01 00:19:01\n");
}

TEST_F(CueAndLabelFiles, CueSheetTrackOneStartsTheFileWhateverSecondZeroCarries)
{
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
}

TEST_F(CueAndLabelFiles, CueSheetCarriesTheAlbumTextsBothWays)
{
    setCuts(*cd, {{5, 0}, {9, 0}});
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
    AlbumTexts back = album;
    back.album = "Live 'at' Home";
    EXPECT_EQ(importBreakPoints(cue.text, *cd).albumTexts(), back);

    // As rippers write them: unquoted, other remarks beside; other formats
    // have no album.
    const BreakPointImport ripped = importBreakPoints(
        "REM GENRE Rock\nREM DATE 1977\nREM COMMENT \"ExactAudioCopy\"\nPERFORMER Disc\nTITLE \"Album\"\n"
        "FILE \"cd.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n",
        *cd);
    AlbumTexts expected{"Album", "Disc", "1977", "Rock", {{"One", ""}}};
    EXPECT_EQ(ripped.albumTexts(), expected);
    expected = {"", "", "", "", {{}, {"Two", ""}}};
    EXPECT_EQ(importBreakPoints("0.000000\t5.000000\t\n5.000000\t9.000000\tTwo\n", *cd).albumTexts(), expected);
}

TEST_F(CueAndLabelFiles, CueSheetNumbersAtMost99Tracks)
{
    std::vector<Cut> cuts;
    for (int s = 1; s <= 98; ++s)
        cuts.push_back({s * 10, 0});
    setCuts(*hour, cuts);
    const CueSheetText ninetyNine = cueSheetText(*hour);
    ASSERT_TRUE(ninetyNine.ok()) << ninetyNine.refusal;
    EXPECT_NE(ninetyNine.text.find("  TRACK 99 AUDIO\n    INDEX 01 16:20:00\n"), std::string::npos);

    cuts.push_back({990, 0});
    setCuts(*hour, cuts);
    const CueSheetText hundred = cueSheetText(*hour);
    EXPECT_FALSE(hundred.ok());
    EXPECT_EQ(hundred.text, "");
    EXPECT_EQ(hundred.refusal, "A cue sheet numbers at most 99 tracks; the break points make 100.");
}

TEST_F(CueAndLabelFiles, LabelFileGivesEachTrackItsCutsAndLabel)
{
    setCuts(*cd, {{0, 300}, {5, 0}, {10, 250}, {15, -120}});
    EXPECT_EQ(labelFileText(*cd, {{}, {"Second\tsong", "X"}}), "0.300000\t5.000000\tTrack 01\n"
                                                                "5.000000\t10.250000\tSecond song\n"
                                                                "10.250000\t14.880000\tTrack 03\n"
                                                                "14.880000\t20.000000\tTrack 04\n");
    // The last track ends on the last whole frame, to the microsecond: 44101
    // frames at 44.1 kHz, and not the whole millisecond before it.
    const std::string odd = (*dir / "odd.wav").string();
    WavBuilder({1, 1, 44100, 8, false}).constant(44101, 0).write(odd);
    const auto oddDoc = load(odd);
    rebuildTrackTable(*oddDoc);
    EXPECT_EQ(labelFileText(*oddDoc), "0.000000\t1.000023\tTrack 01\n");
}

// Each set of break points goes out and comes back: exactly through a label
// file and a list of times, within the cue's grid through a cue sheet.
const std::vector<std::vector<Cut>> kRoundTrips = {
    {},
    {{5, 0}},
    {{1, -500}, {2, 499}, {3, -499}, {60, 123}, {61, -77}, {3599, 500}},
    {{10, 500}, {11, -400}, {12, 0}},
    {{7, 250}, {1234, -1}, {2000, 1}, {3599, -500}},
    {{0, 300}, {600, 13}, {601, 27}, {1800, -333}},
    {{0, 499}, {1, 0}, {3598, 500}, {3599, 500}},
};

TEST_F(CueAndLabelFiles, LabelFileRoundTripIsExact)
{
    for (const auto& cuts : kRoundTrips) {
        setCuts(*hour, cuts);
        const std::string text = labelFileText(*hour);
        const auto back = load((*dir / "side.wav").string());
        EXPECT_EQ(importInto(*back, text), cuts) << text;
    }
}

TEST_F(CueAndLabelFiles, TimeListRoundTripIsExact)
{
    for (const auto& cuts : kRoundTrips) {
        // The times in each of the three forms by turns, after the start.
        std::string text = cuts.empty() || cuts.front().second != 0 ? "0\n" : "";
        for (size_t i = 0; i < cuts.size(); ++i) {
            const int ms = cuts[i].second * 1000 + cuts[i].offsetMs;
            char line[64];
            if (i % 3 == 0)
                std::snprintf(line, sizeof line, "%d:%02d:%02d.%03d\n", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                              ms % 1000);
            else if (i % 3 == 1)
                std::snprintf(line, sizeof line, "%d:%02d.%03d\n", ms / 60000, ms / 1000 % 60, ms % 1000);
            else
                std::snprintf(line, sizeof line, "%d.%03d\n", ms / 1000, ms % 1000);
            text += line;
        }
        const auto back = load((*dir / "side.wav").string());
        EXPECT_EQ(importInto(*back, text), cuts) << text;
    }
}

TEST_F(CueAndLabelFiles, CueSheetRoundTripIsWithinItsGrid)
{
    // A CD frame is 13.3 ms: a cut comes back within half of it, 7 ms, and
    // may then lie on the neighbouring second. Track 01 is always the start.
    for (Document* doc : {hour.get(), cd.get()}) {
        for (auto cuts : kRoundTrips) {
            if (!cuts.empty() && cuts.front().second == 0)
                cuts.erase(cuts.begin());
            std::erase_if(cuts, [&](const Cut& c) { return c.second > lastListed(*doc); });
            setCuts(*doc, cuts);
            const CueSheetText cue = cueSheetText(*doc);
            ASSERT_TRUE(cue.ok());
            const auto back = load(doc->sourcePath);
            const std::vector<Cut> read = importInto(*back, cue.text);
            ASSERT_EQ(read.size(), cuts.size()) << cue.text;
            for (size_t i = 0; i < cuts.size(); ++i) {
                const int sent = cuts[i].second * 1000 + cuts[i].offsetMs;
                const int got = read[i].second * 1000 + read[i].offsetMs;
                EXPECT_LE(std::abs(got - sent), 7) << cuts[i] << " came back as " << read[i] << "\n" << cue.text;
                if (std::abs(cuts[i].offsetMs) <= 490) {
                    EXPECT_EQ(read[i].second, cuts[i].second) << cue.text;
                }
            }
        }
    }
}

TEST_F(CueAndLabelFiles, ImportQuirksOfEachFormat)
{
    const struct {
        const char* name;
        std::string text;
        BreakPointFormat format;
        std::vector<Cut> cuts;
        std::vector<TrackText> tracks;
    } cases[] = {
        // Cue sheets.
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
        // Label files.
        {"labels: Audacity's, with spectral lines and point labels",
         "1.500000\t1.500000\tIntro\n\\\t100.000000\t2000.000000\n62.250000\t120.000000\tSecond\n",
         BreakPointFormat::LabelFile, {{2, -500}, {62, 250}}, {{}, {"Intro", ""}, {"Second", ""}}},
        {"labels: decimal commas, CRLF, BOM, blank lines, empty label",
         "\xEF\xBB\xBF" "0,000000\t10,5\tA\r\n\r\n10,500000\t20,000000\t\r\n20,0004\t30\tC d\r\n",
         BreakPointFormat::LabelFile, {{0, 0}, {11, -500}, {20, 0}}, {{"A", ""}, {}, {"C d", ""}}},
        {"labels: a '\\' line first",
         "\\\t0.000000\t1000.000000\n3.000000\t4.000000\tx\n",
         BreakPointFormat::LabelFile, {{3, 0}}, {{}, {"x", ""}}},
        // Lists of times.
        // 62.5 s would be second 63 at -500, but 63.25 s needs second 63:
        // the first cut goes on second 62 at +500 instead.
        {"times: h:mm:ss.sss, m:ss.sss, seconds, blank lines",
         "0:00\n\n1:02.5\n0:01:03.250\n  64  \n0:59:59\n",
         BreakPointFormat::TimeList, {{0, 0}, {62, 500}, {63, 250}, {64, 0}, {3599, 0}}, {}},
        {"times: decimal comma, titles after the time, CRLF, BOM",
         "\xEF\xBB\xBF" "0:00 Intro\r\n3:25,5\tSecond song\r\n0:59:00,999 Last\r\n",
         BreakPointFormat::TimeList, {{0, 0}, {206, -500}, {3541, -1}},
         {{"Intro", ""}, {"Second song", ""}, {"Last", ""}}},
        {"times: no start given, the first track untitled",
         "3.25 Second\n", BreakPointFormat::TimeList, {{3, 250}}, {{}, {"Second", ""}}},
        {"times: under half a second moves the first track's start",
         "0.499\n7\n", BreakPointFormat::TimeList, {{0, 499}, {7, 0}}, {}},
        {"times: a cut half a second past the last second lies on it",
         "3599.5\n", BreakPointFormat::TimeList, {{3599, 500}}, {}},
    };
    for (const auto& c : cases) {
        const BreakPointImport imported = importBreakPoints(c.text, *hour);
        EXPECT_TRUE(imported.ok()) << c.name << ": " << imported.error;
        EXPECT_EQ(imported.format, c.format) << c.name;
        EXPECT_EQ(placed(imported), c.cuts) << c.name;
        if (!c.tracks.empty()) {
            EXPECT_EQ(imported.trackTexts(), c.tracks) << c.name;
        }
    }
}

TEST_F(CueAndLabelFiles, RefusalsNameTheirLine)
{
    const std::string twoFiles = "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                 "FILE \"b.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        // Lists of times.
        {"0\n12.5\n1:5\n", "line 3: '1:5' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"1:60.0\n", "line 1: '1:60.0' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"1:75:00\n", "line 1: '1:75:00' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"-3\n", "line 1: '-3' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"1e3\n", "line 1: '1e3' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"12.\n", "line 1: '12.' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"1\n2\n3\n4\n5\n6\n3725.5\n", "line 7: 3725.500 s lies beyond the recording's last second (3599)"},
        {"3599.501\n", "line 1: 3599.501 s lies beyond the recording's last second (3599)"},
        {"10\n\n8\n", "line 3: 8.000 s does not come after 10.000 s (line 1): the times must rise"},
        {"10\n10\n", "line 2: 10.000 s does not come after 10.000 s (line 1): the times must rise"},
        {"10.2\n10.4\n", "line 2: 10.400 s falls on second 10, as 10.200 s (line 1) does: a second carries one break point"},
        {"0.2\n0.3\n", "line 2: 0.300 s falls on second 0, as 0.200 s (line 1) does: a second carries one break point"},
        {"", "the list of times holds no times"},
        {"\xEF\xBB\xBF\r\n\r\n", "the list of times holds no times"},
        // Label files.
        {"1.0\t2.0\ta\nabc\t2.0\tb\n", "line 2: 'abc?2.0?b' is not a label (start<TAB>end<TAB>label)"},
        {"1.0\t2.0\ta\n5.0\n", "line 2: '5.0' is not a label (start<TAB>end<TAB>label)"},
        {"1.0\t2.0\ta\n3725.5\t3726\tb\n", "line 2: 3725.500 s lies beyond the recording's last second (3599)"},
        // Cue sheets.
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
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 01 62:05:38\n",
         "line 5: 3725.507 s lies beyond the recording's last second (3599)"},
        {"FILE \"side.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:09:00\n  TRACK 02 AUDIO\n"
         "    INDEX 01 00:08:00\n",
         "line 5: 8.000 s does not come after 9.000 s (line 3): the times must rise"},
        {"FILE \"side.wav\" WAVE\n", "the cue sheet holds no times"},
    };
    for (const auto& c : cases) {
        const BreakPointImport imported = importBreakPoints(c.text, *hour);
        EXPECT_EQ(imported.error, c.error) << c.text;
        EXPECT_TRUE(imported.times.empty()) << c.text;
    }
}

TEST_F(CueAndLabelFiles, AtMost9998BreakPoints)
{
    // 10001 s at 10 frames a second: seconds 1 to 10000 could all take one.
    const std::string path = (*dir / "long.wav").string();
    WavBuilder({1, 1, 10, 8, false}).constant(100010, 0).write(path);
    const auto doc = load(path);
    std::string text = "0\n";
    for (int s = 1; s <= 9998; ++s)
        text += std::to_string(s) + "\n";
    const BreakPointImport full = importBreakPoints(text, *doc);
    ASSERT_TRUE(full.ok()) << full.error;
    EXPECT_EQ(applyImport(*doc, full), 9998);
    text += "9999.25\n";
    EXPECT_EQ(importBreakPoints(text, *doc).error, "line 10000: more than 9998 break points, more than a recording can have");
    // Added to the break points there are: refused the same, nothing changed.
    AlbumTexts texts;
    const ImportAdded added = addImport(*doc, importBreakPoints("9999.25\n", *doc), texts);
    EXPECT_EQ(added.refusal, "the recording has 9998 break points and the file adds 1: more than 9998, more than a "
                             "recording can have");
    EXPECT_EQ(doc->breakCount, 9998);
    EXPECT_EQ(offsetOf(*doc, 9999), 0);
}

TEST_F(CueAndLabelFiles, ImportReplacesEveryBreakPointAndTheStart)
{
    setCuts(*hour, {{0, -200}, {5, 100}, {50, -20}, {500, 0}});
    setOffsetAt(*hour, 7, 44); // an offset on a second without a break point stays
    const BreakPointImport imported = importBreakPoints("0\n50.25\n900\n", *hour);
    ASSERT_TRUE(imported.ok()) << imported.error;
    EXPECT_EQ(applyImport(*hour, imported), 2);
    rebuildTrackTable(*hour);
    EXPECT_EQ(cutsOf(*hour), (std::vector<Cut>{{50, 250}, {900, 0}}));
    EXPECT_EQ(offsetOf(*hour, 5), 0);
    EXPECT_EQ(offsetOf(*hour, 7), 44);
    EXPECT_EQ(hour->breakCount, 2);
    EXPECT_EQ(hour->trackCount, 3);
}

// Added to the break points there are: 0 (start), 5, 12 (+500) and 50
// (-20), titled Zero, Five, Twelve, Fifty.
TEST_F(CueAndLabelFiles, AddKeepsTheBreakPointsThereAreAndTheirTitles)
{
    const std::string cue = "PERFORMER \"Theirs\"\nTITLE \"Record\"\nFILE \"side.wav\" WAVE\n"
                            "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n    TITLE \"Fifty again\"\n    INDEX 01 00:49:74\n"
                            "  TRACK 03 AUDIO\n    TITLE \"Ninety\"\n    INDEX 01 01:30:00\n";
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
        setCuts(*hour, {{0, c.startBefore}, {5, 0}, {12, 500}, {50, -20}});
        AlbumTexts texts{"", "Mine", "", "", {{"Zero", ""}, {"Five", ""}, {"Twelve", ""}, {"Fifty", ""}}};
        const BreakPointImport imported = importBreakPoints(c.text, *hour);
        ASSERT_TRUE(imported.ok()) << imported.error;
        const ImportAdded added = addImport(*hour, imported, texts);
        rebuildTrackTable(*hour);
        EXPECT_EQ(added.refusal, c.refusal);
        EXPECT_EQ(added.added, c.added);
        EXPECT_EQ(cutsOf(*hour), c.cuts);
        std::vector<std::string> titles;
        for (const TrackText& t : texts.tracks)
            titles.push_back(t.title);
        EXPECT_EQ(titles, c.titles);
        // The file's album fills what is empty, never what is there.
        EXPECT_EQ(texts.albumArtist, "Mine");
        EXPECT_EQ(texts.album, c.text == cue ? "Record" : "");
    }
}

} // namespace
} // namespace qs::test
