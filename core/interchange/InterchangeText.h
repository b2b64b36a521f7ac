#pragma once
// What the three break point formats share when they are read: the lines of
// a file, its words and numbers, the texts a refusal quotes, and the times a
// reader hands the import. A reader only reads; placing the times on the
// recording's seconds is the import's (BreakPointImport.h).

#include "core/text/AlbumTexts.h"
#include "core/text/Blanks.h"
#include "core/text/TimeTexts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

// One line of a file, without its line end; numbered from 1.
struct TextLine {
    int number = 0;
    std::string_view text;
};

// The lines of text after any UTF-8 byte-order mark: LF, CRLF or a lone CR
// ends each.
std::vector<TextLine> linesOf(std::string_view text);

// A blank between words: a space or a tab.
bool isBlank(char c);
// The first blank-separated word of s, taken off s (and the blanks, with
// no-break spaces, around it: trimmed, core/text/Blanks.h).
std::string_view takeWord(std::string_view& s);
// word equals upper, ASCII letters of word compared as capitals.
bool sameWord(std::string_view word, std::string_view upper);

// "%02lld": at least two digits.
std::string twoDigits(int64_t value);
// A line's text as a refusal quotes it: at most 40 bytes, in single quotes,
// control characters as '?'.
std::string quoted(std::string_view text);
// "line N: what".
std::string atLine(int line, const std::string& what);

// A time as a reader found it, before the import places it.
struct TimeRead {
    double time = 0.0; // seconds from the start of the recording
    int line = 0;
    TrackText text;    // of the track that starts here
    std::string written; // the time as the file writes it, for a refusal to quote
    // A cue sheet's exact time of the cut beside its INDEX (which has 1/75 s
    // steps), and as written; the import takes it when it rounds to the INDEX.
    std::optional<double> exact;
    std::string exactWritten;
};

// What a reader found: the times in file order, or the refusal of the line
// it stopped at ("line N: ..."); a cue sheet's disc texts besides.
struct TimesRead {
    std::vector<TimeRead> entries;
    std::string error;
    std::string album, albumArtist, date, genre;
    // A cue sheet's FILE its tracks were taken from, without its folders;
    // empty for the other formats (and a cue sheet without FILE).
    std::string file;
};

} // namespace qs
