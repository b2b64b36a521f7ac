// A track list pasted from a sleeve, a shop or a web page: one title a line,
// the numbering and the durations around it taken off.

#include "core/text/AlbumTexts.h"
#include "core/text/TimeTexts.h"

#include <gtest/gtest.h>

#include <optional>

namespace qs::test {
namespace {

TEST(TrackList, TitlesWithoutNumbersAndDurations)
{
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> titles;
    } cases[] = {
        {"the usual forms", "1. Title 3:45\n01 - Title (3:45)\nTitle 3:45\nTitle\n",
         {"Title", "Title", "Title", "Title"}},
        {"brackets, dashes, hours, side letters, tabs",
         "A1. Side One [4:02]\nA2) Two \xE2\x80\x93 12:01\nB1: Three - 1:02:03\n4\tFour\t5:00\n",
         {"Side One", "Two", "Three", "Four"}},
        {"blanks, CRLF, CR, a byte-order mark, no-break spaces",
         "\xEF\xBB\xBF\r\n  1. One  \r\n\r\n2.\xC2\xA0Two\xC2\xA0" "3:10\r3. Three\n",
         {"One", "Two", "Three"}},
        {"a number and a blank is numbering when every line has one", "01 One\n02 Two 2:00\n10 Ten\n",
         {"One", "Two", "Ten"}},
        {"and a title when not", "99 Luftballons\nWhite Rabbit 2:32\n", {"99 Luftballons", "White Rabbit"}},
        {"numbers that are titles", "1999\n1.5 Remix\n3:45\n2000 Light Years 4:01\n",
         {"1999", "1.5 Remix", "3:45", "2000 Light Years"}},
        {"dot leaders go, a title's own dots stay", "1. Intro ........ 1:05\n2. And Then... 3:00\n",
         {"Intro", "And Then..."}},
        {"a duration inside a title stays", "Live at 8:15 in the Morning\n", {"Live at 8:15 in the Morning"}},
        {"nothing", "\n \n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titlesFromTrackList(c.text), c.titles) << c.name;
}

// The same lines' durations, in seconds, for the finder to match: one entry
// a title, none where a line has no duration (or one that is its title).
TEST(TrackList, DurationsBesideTheTitles)
{
    const std::string text = "A1. Side One [4:02]\nA2) Two \xE2\x80\x93 12:01\nB1: Three - 1:02:03\n"
                             "4\tFour\n3:45\nLive at 8:15 in the Morning\n\n5. Intro ........ 1:05\n";
    const std::vector<std::optional<double>> expected = {242, 721, 3723, std::nullopt, std::nullopt, std::nullopt, 65};
    EXPECT_EQ(durationsFromTrackList(text), expected);
    EXPECT_EQ(durationsFromTrackList(text).size(), titlesFromTrackList(text).size());
    EXPECT_EQ(durationSeconds(" 3:45 "), 225);
    EXPECT_EQ(durationSeconds("1:02:03"), 3723);
    // Seconds and minutes after the first field run to 59: "0:75" is no length.
    for (const char* no : {"", "345", "3:4", "3:456", "1:2:3", "a:bc", "3:45x", "0:75", "0:60", "1:60:00", "1:00:60"})
        EXPECT_EQ(durationSeconds(no), std::nullopt) << no;
}

} // namespace
} // namespace qs::test
