// Time and digit texts, track file names, and the split of a path.

#include "core/text/Blanks.h"
#include "core/text/Paths.h"
#include "core/text/TimeTexts.h"
#include "core/text/TrackNaming.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace qs {
namespace {

TEST(TimeText, Table)
{
    const struct {
        int32_t seconds;
        const char* text;
    } rows[] = {
        {0, "00:00:00"},      {5, "00:00:05"},      {59, "00:00:59"},       {61, "00:01:01"},
        {600, "00:10:00"},    {3599, "00:59:59"},   {3600, "01:00:00"},     {3725, "01:02:05"},
        {7199, "01:59:59"},   {36000, "10:00:00"},  {99999, "27:46:39"},    {360000, "100:00:00"},
        {-1, "-00:00:01"},    {-75, "-00:01:15"},   {-3600, "-01:00:00"},
        {INT32_MAX, "596523:14:07"}, {INT32_MIN, "-596523:14:08"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(timeText(r.seconds), r.text) << r.seconds;
}

// Every time text the program writes, one table: each form as its callers
// wrote it before they shared these (the finder's lengths, an import's
// refusal naming the end, the cut and start columns of the dialogs, the
// label file's and the cue sheet's exact seconds, the CLI's columns).
TEST(TimeTexts, EveryFormWritten)
{
    const struct {
        const char* form;
        std::function<std::string()> write;
        const char* text;
    } rows[] = {
        {"length under a minute", [] { return lengthText(59.4); }, "0:59"},
        {"length rounds up to the minute", [] { return lengthText(59.5); }, "1:00"},
        {"length from an hour", [] { return lengthText(3725.4); }, "1:02:05"},
        {"negative length", [] { return lengthText(-75.0); }, "-1:15"},
        {"negative length rounding to 0", [] { return lengthText(-0.4); }, "0:00"},
        {"minutes and ms", [] { return minutesMsText(75400); }, "1:15.400"},
        {"minutes and ms just under the hour", [] { return minutesMsText(3599999); }, "59:59.999"},
        {"minutes and ms from the hour", [] { return minutesMsText(3725004); }, "1:02:05.004"},
        {"minutes and ms, negative", [] { return minutesMsText(-5); }, "0:00.000"},
        {"hours and ms", [] { return hoursMsText(75400); }, "0:01:15.400"},
        {"hours and ms, ten hours", [] { return hoursMsText(36000001); }, "10:00:00.001"},
        {"hours and ms, negative", [] { return hoursMsText(-1); }, "0:00:00.000"},
        {"ms as seconds", [] { return fixedSeconds(1500, 3); }, "1.500"},
        {"ms as seconds, under one", [] { return fixedSeconds(7, 3); }, "0.007"},
        {"ms as seconds, negative", [] { return fixedSeconds(-1500, 3); }, "-1.500"},
        {"ms as seconds, negative under one", [] { return fixedSeconds(-120, 3); }, "-0.120"},
        {"us as seconds", [] { return fixedSeconds(31500000, 6); }, "31.500000"},
        {"us as seconds, the least", [] { return fixedSeconds(INT64_MIN, 6); }, "-9223372036854.775808"},
        {"a double to ms", [] { return decimalSeconds(9.4999); }, "9.500"},
        {"a double to ms, zero", [] { return decimalSeconds(0.0); }, "0.000"},
        {"seconds with unit", [] { return secondsText(12.5); }, "12.500 s"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.write(), r.text) << r.form;
}

// The three readings of a typed or filed time, one table: where they agree
// and where they differ on purpose (a cut's time takes fractions and a
// decimal comma; a sleeve's "m:ss" takes neither; a sleeve's plain seconds
// take a point only, as a comma separates its list).
TEST(TimeTexts, EveryFormRead)
{
    const std::optional<double> none;
    const struct {
        const char* text;
        std::optional<double> clock, duration, sleeve;
    } rows[] = {
        {"3:45", 225.0, 225.0, 225.0},
        {"03:45", 225.0, 225.0, 225.0},
        {"1:02:03", 3723.0, 3723.0, 3723.0},
        {"100:00", 6000.0, 6000.0, 6000.0},
        {"1000:00", 60000.0, none, none},
        {"0:75", none, none, none},
        {"1:2:03", none, none, none},
        {"250", 250.0, none, 250.0},
        {"250.5", 250.5, none, 250.5},
        {"250,5", 250.5, none, none},
        {"1:02.5", 62.5, none, none},
        {"0:01:03,250", 63.25, none, none},
        {" 3:45 ", none, 225.0, 225.0},
        {"250.", none, none, none},
        {"-5", none, none, none},
        {"1e3", none, none, none},
        {"", none, none, none},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string("'") + r.text + "'");
        EXPECT_EQ(clockTime(r.text), r.clock);
        EXPECT_EQ(durationSeconds(r.text), r.duration);
        EXPECT_EQ(sleeveLengthSeconds(r.text), r.sleeve);
    }
}

// One set of blanks for every reader: a no-break space pasted from a web page
// goes as a space does; one inside the text, or a lone 0xA0 byte, stays.
TEST(Trimmed, Table)
{
    const struct {
        const char* text;
        const char* trimmed;
    } rows[] = {
        {"", ""}, {" \t ", ""}, {"a", "a"}, {"  a b\t", "a b"},
        {"\xC2\xA0" "Title" "\xC2\xA0", "Title"},
        {" \xC2\xA0\t3:45\xC2\xA0 ", "3:45"},
        {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        {"\xA0" "a" "\xC2", "\xA0" "a" "\xC2"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(trimmed(r.text), r.trimmed) << r.text;
}

TEST(DigitText, Table)
{
    const struct {
        int32_t value;
        const char* text;
    } rows[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {105, "105"}, {1000, "1000"}, {9999, "9999"},
        {-5, "-5"}, {-120, "-120"}, {-9999, "-9999"},
        // Beyond four digits the value is written in full, never a stray character.
        {10000, "10000"}, {123456, "123456"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(digitText(r.value), r.text) << r.value;
}

TEST(TrackFileName, Table)
{
    const struct {
        int k;
        const char* prefix;
        const char* name;
    } rows[] = {
        {0, "", "Track000.wav"},        {1, "", "Track010.wav"},     {9, "", "Track090.wav"},
        {10, "", "Track100.wav"},       {11, "", "Track110.wav"},    {99, "", "Track990.wav"},
        {100, "", "Track1000.wav"},     {999, "", "Track9990.wav"},  {9998, "", "Track99980.wav"},
        {0, "/home/u/Music/", "/home/u/Music/Track000.wav"},
        // The prefix is used unchanged: without its "/" it runs into the name.
        {1, "/tmp/out", "/tmp/outTrack010.wav"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(trackFileName(r.k, r.prefix), r.name) << r.k << " " << r.prefix;
}

TEST(TrackFileName, DistinctForEveryTrackAndSortedForTheFirstHundred)
{
    std::set<std::string> names;
    for (int k = 0; k <= 9998; ++k)
        names.insert(trackFileName(k, ""));
    EXPECT_EQ(names.size(), 9999u);
    for (int k = 1; k < 100; ++k)
        EXPECT_LT(trackFileName(k - 1, ""), trackFileName(k, "")) << k;
}

TEST(Paths, FolderAndFileName)
{
    const std::string longFolder = "/" + std::string(300, 'd') + "/";
    const struct {
        std::string path, folder, name;
    } rows[] = {
        {"/home/u/Music/Side A.wav", "/home/u/Music/", "Side A.wav"},
        {"/live.set.2024.wav", "/", "live.set.2024.wav"},
        {"relative/take.wav", "relative/", "take.wav"},
        {"take.wav", "", "take.wav"},
        {"/music/", "/music/", ""},
        // No fixed path buffer: a folder longer than 255 characters stays whole.
        {longFolder + "x.wav", longFolder, "x.wav"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(folderOf(r.path), r.folder) << r.path;
        EXPECT_EQ(fileNameOf(r.path), r.name) << r.path;
    }
}

// A folder in a message: "DIR/./" once read "writing into DIR/.." with the
// sentence's full stop after it.
TEST(Paths, ShownFolder)
{
    const struct {
        const char* folder;
        const char* shown;
    } rows[] = {
        {"DIR/./", "DIR"},  {"DIR/.", "DIR"},   {"DIR/", "DIR"},     {"./DIR", "DIR"},
        {"a//b///", "a/b"}, {"/", "/"},         {"//", "/"},         {"/./", "/"},
        {"", "."},          {"./", "."},        {".", "."},          {"/music/./live/", "/music/live"},
        {"a/../b/", "a/../b"}, {"..", ".."},    {".hidden/", ".hidden"}, {"/x/...", "/x/..."},
    };
    for (const auto& r : rows)
        EXPECT_EQ(shownFolder(r.folder), r.shown) << r.folder;
}

} // namespace
} // namespace qs
