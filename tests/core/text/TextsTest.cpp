// Time and digit texts, track file names, and the split of a path.

#include "core/text/Blanks.h"
#include "core/text/Paths.h"
#include "core/text/TimeTexts.h"
#include "core/text/TrackNaming.h"

#include <gtest/gtest.h>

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
