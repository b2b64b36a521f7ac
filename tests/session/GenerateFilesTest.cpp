// "Generate Files" refuses cuts that would leave a track empty: a box names
// the two cuts, and nothing is written, not even the folder's hidden files.

#include "core/text/MessageTexts.h"
#include "tests/support/Desk.h"
#include "tests/support/SourceChanges.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qs {
namespace {

using test::Desk;
using test::pcmFormat;
using test::TempDir;
using test::WavBuilder;
using test::writeWav;
using test::SourceChange;

TEST(GenerateFiles, CoincidingCutsAreRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    Desk d;
    d.open(writeWav(dir, "rec.wav", WavBuilder(pcmFormat(1, 8000, 16)).silence(20.0)));
    d.breakAt(12);
    d.offsetAt(12, 500);
    d.breakAt(13);
    d.offsetAt(13, -500);
    const auto enabled = d.enabledStates();
    const std::string out = (dir / "out").string() + "/";
    std::filesystem::create_directory(out);
    d.generateInto(out);
    ASSERT_EQ(d.ui.messages.size(), 1u);
    EXPECT_EQ(d.ui.messages[0].text,
              "The break point on second 12 (+500 ms) and the break point on second 13 (-500 ms) both cut at 12.500 s: "
              "track 2, between them, would be empty. Move or remove one of them.");
    EXPECT_EQ(d.ui.messages[0].title, msg::kErrorTitle);
    EXPECT_TRUE(std::filesystem::is_empty(out));
    EXPECT_EQ(d.enabledStates(), enabled) << "the window stays as it was";

    // One millisecond apart, the track is one millisecond long, and written.
    d.offsetAt(13, -499);
    d.generateInto(out);
    EXPECT_EQ(d.ui.messages.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(out + "Track010.wav"));
}

// Another recording of the same format and length takes the loaded one's
// place after the Open: "Generate Files" refuses, naming the file, and
// writes nothing, rather than cutting audio the window never showed.
class ChangedAfterOpen : public testing::TestWithParam<SourceChange> {};

TEST_P(ChangedAfterOpen, GenerateFilesRefusesAndWritesNothing)
{
    TempDir dir;
    Desk d;
    const std::string source = writeWav(dir, "rec.wav", WavBuilder(pcmFormat(1, 8000, 16)).tone(6.0));
    d.open(source);
    d.breakAt(2);
    d.breakAt(4);
    const WavBuilder other = WavBuilder(pcmFormat(1, 8000, 16)).tone(6.0, 0.8, 1000.0);
    test::changeSource(source, other.bytes(), GetParam());
    const std::string out = (dir / "out").string() + "/";
    std::filesystem::create_directory(out);
    d.generateInto(out);
    ASSERT_EQ(d.ui.messages.size(), 1u);
    EXPECT_EQ(d.ui.messages[0].text, "The file " + source +
                                         " has changed since it was loaded: it no longer holds the same audio. "
                                         "Open it again.");
    EXPECT_TRUE(std::filesystem::is_empty(out));

    // Opened again, it is the new recording that is cut.
    d.open(source);
    d.breakAt(2);
    d.generateInto(out);
    EXPECT_EQ(d.ui.messages.size(), 1u) << d.ui.messages.back().text;
    EXPECT_TRUE(std::filesystem::exists(out + "Track010.wav"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ChangedAfterOpen,
                         testing::Values(SourceChange::MovedOver, SourceChange::WrittenIntoTimeKept),
                         [](const testing::TestParamInfo<SourceChange>& i) { return test::changeName(i.param); });

} // namespace
} // namespace qs
