// Track file names from a pattern: the fields, the fallbacks, what is made
// safe, and numbered duplicates.

#include "core/text/TrackNaming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

// Three tracks that exercise the fallbacks: the first has a title and no performer, so "%p" falls
// back to the album artist; the second has its own performer; the third has an empty title, so
// "%t" yields "Track 03".
AlbumTexts sleeve()
{
    AlbumTexts t;
    t.album = "Live at Leeds";
    t.albumArtist = "The Band";
    t.tracks = {{"Intro", ""}, {"Song", "Guest Singer"}, {"", ""}};
    return t;
}

// Only titles, with empty performers and the album fields left default, so "%a" gives an empty
// name; the list is taken by value so each title can be moved out.
AlbumTexts titles(std::vector<std::string> list)
{
    AlbumTexts t;
    for (std::string& title : list)
        t.tracks.push_back({std::move(title), ""});
    return t;
}

// Each row names count tracks, which may be more than the texts hold: rows with empty texts and a
// count of 2 or 101 still get one name a track.
TEST(TrackFileNames, FollowThePatternAndAreMadeSafe)
{
    // 203 bytes: byte 200 is the second of a two-byte character.
    const std::string longTitle = std::string(199, 'x') + "\xC3\xA9\xC3\xA9";
    const struct {
        const char* name;
        // Pattern, extension, then the flag the rows call portable, which turns on the FAT and
        // Windows replacements, device names and case-blind duplicates.
        TrackNaming naming;
        AlbumTexts texts;
        int count;
        std::vector<std::string> expected;
    } rows[] = {
        {"no pattern: the fixed names", {"", ".wav", false}, sleeve(), 3,
         {"Track000.wav", "Track010.wav", "Track020.wav"}},
        {"no pattern, FLAC", {"", ".flac", false}, {}, 2, {"Track000.flac", "Track010.flac"}},
        {"number and title; an untitled track is Track nn", {"%n - %t", ".wav", false}, sleeve(), 3,
         {"01 - Intro.wav", "02 - Song.wav", "03 - Track 03.wav"}},
        {"performer, else the album artist; the album; a percent", {"%p - %a %% %n", ".flac", false}, sleeve(), 2,
         {"The Band - Live at Leeds % 01.flac", "Guest Singer - Live at Leeds % 02.flac"}},
        {"numbers beyond 99 in full", {"%n", ".wav", false}, {}, 101,
         [] {
             // Numbers under 10 get one leading zero and larger ones are written in full: 7 gives
             // "07.wav", 10 gives "10.wav", 101 gives "101.wav".
             std::vector<std::string> n;
             for (int k = 1; k <= 101; ++k)
                 n.push_back((k < 10 ? "0" : "") + std::to_string(k) + ".wav");
             return n;
         }()},
        {"slash and control characters", {"%t", ".wav", false}, titles({"AC/DC", "tab\there", "del\x7F", "a\nb"}), 4,
         {"AC_DC.wav", "tab_here.wav", "del_.wav", "a_b.wav"}},
        {"FAT and Windows characters kept unless portable", {"%t", ".wav", false},
         titles({"What? Why: \"Now\" <*> | a\\b"}), 1, {"What? Why: \"Now\" <*> | a\\b.wav"}},
        {"FAT and Windows characters replaced when portable", {"%t", ".wav", true},
         titles({"What? Why: \"Now\" <*> | a\\b", "CON", "com1.x", "Console", "LPT10"}), 5,
         {"What_ Why_ _Now_ ___ _ a_b.wav", "CON_.wav", "com1_.x.wav", "Console.wav", "LPT10.wav"}},
        {"every device name of Windows, in any case, when portable", {"%t", ".wav", true},
         titles({"CON ", "nul .x", "COM\xC2\xB9", "lpt\xC2\xB3.txt", "LPT0", "com0", "CONIN$", "conout$.log", "Aux. .",
                 "PRN  ", "COM\xC2\xB4", "CONIN", "LPT"}),
         13,
         {"CON_.wav", "nul_ .x.wav", "COM\xC2\xB9_.wav", "lpt\xC2\xB3_.txt.wav", "LPT0_.wav", "com0_.wav",
          "CONIN$_.wav", "conout$_.log.wav", "Aux_.wav", "PRN_.wav", "COM\xC2\xB4.wav", "CONIN.wav", "LPT.wav"}},
        {"trailing spaces and dots dropped when portable, kept otherwise", {"%t", ".flac", false},
         titles({"Song. . ", "End..."}), 2, {"Song. . .flac", "End....flac"}},
        {"trailing spaces and dots dropped when portable", {"%t", ".flac", true}, titles({"Song. . ", "End...", ". ."}),
         3, {"Song.flac", "End.flac", "Track 03.flac"}},
        {"C1 controls as the C0 ones, one '_' each", {"%t", ".wav", false},
         titles({"red\xC2\x9B" "31m", "\xC2\x85next", "\xC2\x80\xC2\x9F", "no\xC2\xA0" "break \xC3\xA9t\xC3\xA9"}), 4,
         {"red_31m.wav", "_next.wav", "__.wav", "no\xC2\xA0" "break \xC3\xA9t\xC3\xA9.wav"}},
        {"no hidden names, never . or ..", {"%t", ".wav", false}, titles({".", "..", ".hidden", ".quillstone-partial-x"}),
         4, {"_.wav", "_..wav", "_hidden.wav", "_quillstone-partial-x.wav"}},
        {"an empty name is Track nn", {"%a", ".wav", false}, {}, 2, {"Track 01.wav", "Track 02.wav"}},
        {"duplicates numbered, case counts", {"%t", ".flac", false},
         titles({"Dup", "dup", "Dup", "Dup", "Dup (2)"}), 5,
         {"Dup.flac", "dup.flac", "Dup (2).flac", "Dup (3).flac", "Dup (2) (2).flac"}},
        {"duplicates in either case are one name when portable", {"%t", ".wav", true},
         titles({"Song", "song", "SONG (2)", "\xC3\x89lan", "\xC3\xA9lan", "Song."}), 6,
         {"Song.wav", "song (2).wav", "SONG (2) (2).wav", "\xC3\x89lan.wav", "\xC3\xA9lan (2).wav", "Song (3).wav"}},
        {"a pattern without fields numbers every track after the first", {"Same", ".wav", false}, {}, 3,
         {"Same.wav", "Same (2).wav", "Same (3).wav"}},
        {"a long name cut at a whole character", {"%t", ".flac", false}, titles({longTitle}), 1,
         {std::string(199, 'x') + ".flac"}},
        {"unicode kept", {"%n %t", ".wav", true}, titles({"Ça ira — 日本"}), 1, {"01 Ça ira — 日本.wav"}},
    };
    // SCOPED_TRACE tags a failure with its row's name; the whole vector is compared, so order and
    // length count as much as each name.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(trackFileNames(r.count, r.texts, r.naming), r.expected);
    }
}

// An empty fault means the pattern can be used; otherwise the text names the offending field.
TEST(NamePatternFault, NamesWhatCannotBeUsed)
{
    const struct {
        const char* pattern;
        const char* fault;
    } rows[] = {
        {"%n - %t", ""},
        {"%p/%a %%", ""},
        {"plain", ""},
        {"", "a name pattern cannot be empty"},
        {"%n %", "a name pattern cannot end in a lone %"},
        {"%x", "%x is not a field of a name pattern (use %n, %t, %p, %a or %%)"},
        {"%N", "%N is not a field of a name pattern (use %n, %t, %p, %a or %%)"},
    };
    // "%N" is refused although "%n" is a field, so fields are matched case by case; "%%" is a
    // literal percent, but a single % at the end has nothing to pair with.
    for (const auto& r : rows)
        EXPECT_EQ(namePatternFault(r.pattern), r.fault) << r.pattern;
}

} // namespace
} // namespace qs
