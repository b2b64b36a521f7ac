// "Generate Files" refuses cuts that would leave a track empty: a box names
// the two cuts, and nothing is written, not even the folder's hidden files.

#include "core/text/MessageTexts.h"
#include "tests/support/Desk.h"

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

} // namespace
} // namespace qs
