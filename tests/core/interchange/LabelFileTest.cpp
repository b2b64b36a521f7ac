// Label files: each track's start, end and label in whole milliseconds,
// read back exactly; Audacity's quirks are read, anything else refused with
// its line.

#include "core/interchange/LabelFile.h"
#include "tests/core/interchange/InterchangeFixture.h"

namespace qs::test {
namespace {

TEST_F(CueAndLabelFiles, LabelFileGivesEachTrackItsCutsAndLabel)
{
    setCuts(*cd, {{0, 300}, {5, 0}, {10, 250}, {15, -120}});
    // An untitled track's label is empty: a label is read back as a title.
    EXPECT_EQ(labelFileText(*cd, {{}, {"Second\tsong", "X"}}), "0.300000\t5.000000\t\n"
                                                                "5.000000\t10.250000\tSecond song\n"
                                                                "10.250000\t14.880000\t\n"
                                                                "14.880000\t20.000000\t\n");
    // The last track ends on the last whole frame, to the microsecond: 44101
    // frames at 44.1 kHz, and not the whole millisecond before it.
    const std::string odd = (*dir / "odd.wav").string();
    WavBuilder({1, 1, 44100, 8, false}).constant(44101, 0).write(odd);
    const auto oddDoc = load(odd);
    rebuildTrackTable(*oddDoc);
    EXPECT_EQ(labelFileText(*oddDoc), "0.000000\t1.000023\t\n");
    // A C1 control as a C0 one: one blank.
    EXPECT_EQ(labelFileText(*oddDoc, {{"csi\xC2\x9B" "31m\x1B", ""}}), "0.000000\t1.000023\tcsi 31m \n");
}


TEST_F(CueAndLabelFiles, LabelFileRoundTripIsExact)
{
    for (const auto& cuts : kRoundTrips) {
        setCuts(*hour, cuts);
        const std::string text = labelFileText(*hour);
        const auto back = load((*dir / "side.wav").string());
        EXPECT_EQ(importInto(*back, text), cuts) << text;
    }
}

// Untitled tracks stay untitled through a label file, and "Track nn" in its
// own place, as older files name an untitled track, is no title either.
TEST_F(CueAndLabelFiles, LabelFileKeepsUntitledTracksUntitled)
{
    setCuts(*cd, {{5, 0}, {10, 250}});
    const std::vector<TrackText> texts = {{}, {"Two", ""}, {}};
    const BreakPointImport back = importBreakPoints(labelFileText(*cd, texts), *cd);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.trackTexts(), texts);

    const BreakPointImport older =
        importBreakPoints("0.000000\t5.000000\tTrack 01\n5.000000\t10.250000\tTrack 02\n"
                          "10.250000\t12.000000\tTrack 07\n12.000000\t20.000000\tTrack 4\n",
                          *cd);
    ASSERT_TRUE(older.ok()) << older.error;
    const std::vector<TrackText> expected = {{}, {}, {"Track 07", ""}, {"Track 4", ""}};
    EXPECT_EQ(older.trackTexts(), expected);
}

TEST_F(CueAndLabelFiles, LabelFileQuirksAreRead)
{
    expectQuirks(*hour, {
        {"labels: Audacity's, with spectral lines and point labels",
         "1.500000\t1.500000\tIntro\n\\\t100.000000\t2000.000000\n62.250000\t120.000000\tSecond\n",
         BreakPointFormat::LabelFile, {{2, -500}, {62, 250}}, {{}, {"Intro", ""}, {"Second", ""}}},
        {"labels: decimal commas, CRLF, BOM, blank lines, empty label",
         "\xEF\xBB\xBF" "0,000000\t10,5\tA\r\n\r\n10,500000\t20,000000\t\r\n20,0004\t30\tC d\r\n",
         BreakPointFormat::LabelFile, {{0, 0}, {11, -500}, {20, 0}}, {{"A", ""}, {}, {"C d", ""}}},
        {"labels: a '\\' line first",
         "\\\t0.000000\t1000.000000\n3.000000\t4.000000\tx\n",
         BreakPointFormat::LabelFile, {{3, 0}}, {{}, {"x", ""}}},
    });
}

TEST_F(CueAndLabelFiles, LabelFileRefusalsNameTheirLine)
{
    expectRefusals(*hour, {
        {"1.0\t2.0\ta\nabc\t2.0\tb\n", "line 2: 'abc?2.0?b' is not a label (start<TAB>end<TAB>label)"},
        {"1.0\t2.0\ta\n5.0\n", "line 2: '5.0' is not a label (start<TAB>end<TAB>label)"},
    });
}

} // namespace
} // namespace qs::test
