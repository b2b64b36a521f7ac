/*
 * Turns pasted text into track titles, durations and sleeve lengths, and merges album fields.
 * trackListLines splits text into trimmed, non-blank lines and strips the leading numbers that
 * leadingNumber finds, taking an unpunctuated number only when every line has one.
 * titlesFromTrackList and durationsFromTrackList split each of those lines with splitDuration and
 * keep one half each, so both give one entry per line, in the same order. sleeveLengthsFromText
 * reads a list separated by commas or semicolons and stops at the first item that is not a length
 * above zero.
 */
#include "core/text/AlbumTexts.h"

#include "core/text/Blanks.h"
#include "core/text/TimeTexts.h"

#include <optional>
#include <utility>

namespace qs {

namespace {

// The dashes a list puts between a number, a title and a duration.
constexpr std::string_view kDashes[] = {"-", "\xE2\x80\x93", "\xE2\x80\x94"}; // -, en dash, em dash

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool startsWithBlank(std::string_view s) { return blankAtStart(s) > 0; }
bool endsWithBlank(std::string_view s) { return blankAtEnd(s) > 0; }

struct Numbered {
    std::string_view rest; // the line after its number and separator
    bool punctuated;       // '.', ')', ':' or a dash followed the number
};

// "1. ", "01 - ", "A2) ", "12 " at the start of a trimmed line.
std::optional<Numbered> leadingNumber(std::string_view s)
{
    // A letter followed by a digit is a side letter ("A2) Title"), so the digits start at 1;
    // otherwise they start at 0.
    size_t i = s.size() > 1 && isLetter(s[0]) && isDigit(s[1]) ? 1 : 0;
    const size_t digits = i;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    // No digit, or more than three: "1999 Remix" keeps its year in the title.
    if (i == digits || i - digits > 3)
        return std::nullopt;
    std::string_view after = s.substr(i);
    // Recorded before trimming, because a number without punctuation counts only when a blank
    // follows it, so "12Title" is not numbered.
    const bool blank = startsWithBlank(after);
    after = trimmed(after);
    std::string_view separator;
    for (const std::string_view mark : {std::string_view("."), std::string_view(")"), std::string_view(":")})
        if (after.starts_with(mark))
            separator = mark;
    for (const std::string_view dash : kDashes)
        if (after.starts_with(dash))
            separator = dash;
    if (!separator.empty()) {
        after.remove_prefix(separator.size());
        // "1.5 Remix" and "3:45" are no numbering.
        if (after.empty() || isDigit(after.front()))
            return std::nullopt;
        // Blanks may follow the separator, but "1. " with nothing after it is not numbered.
        after = trimmed(after);
        if (after.empty())
            return std::nullopt;
        return Numbered{after, true};
    }
    // Without punctuation, a blank and some text must follow: "12 Title" gives "Title", and "12"
    // alone gives nothing.
    if (!blank || after.empty())
        return std::nullopt;
    return Numbered{after, false};
}

struct DurationSplit {
    std::string_view before;              // the line without its duration
    std::optional<double> seconds;        // the duration, when there is one
};

// The line without a trailing "3:45", "(3:45)", "[1:02:03]", "- 3:45" or
// "...... 3:45", and that duration; as it is when nothing would remain.
DurationSplit splitDuration(std::string_view s)
{
    std::string_view before;
    std::optional<double> seconds;
    if ((s.ends_with(')') || s.ends_with(']'))) {
        // This takes the last opener of the same kind, so "Title (Live) (3:45)" reads "3:45"; the
        // length minus two leaves out both brackets.
        const size_t open = s.find_last_of(s.back() == ')' ? '(' : '[');
        if (open == std::string_view::npos)
            return {s, std::nullopt};
        seconds = durationSeconds(s.substr(open + 1, s.size() - open - 2));
        if (!seconds)
            return {s, std::nullopt};
        before = s.substr(0, open);
    } else {
        // Backs up to just after the last blank, so the last word is tried as the duration; a line
        // with no blank stays as it is.
        size_t start = s.size();
        while (start > 0 && !endsWithBlank(s.substr(0, start)))
            --start;
        if (start == 0)
            return {s, std::nullopt};
        seconds = durationSeconds(s.substr(start));
        if (!seconds)
            return {s, std::nullopt};
        before = s.substr(0, start);
    }
    before = trimmed(before);
    for (const std::string_view dash : kDashes)
        if (before.ends_with(dash) && endsWithBlank(before.substr(0, before.size() - dash.size()))) {
            before = trimmed(before.substr(0, before.size() - dash.size()));
            break;
        }
    // Dot leaders, never the dots that end a title ("And Then...").
    size_t dots = 0;
    while (dots < before.size() && before[before.size() - 1 - dots] == '.')
        ++dots;
    // Two or more dots with a blank before them: "Title ...... 3:45" gives "Title".
    if (dots >= 2 && endsWithBlank(before.substr(0, before.size() - dots)))
        before = trimmed(before.substr(0, before.size() - dots));
    // A duration alone, such as "(3:45)", would leave no title, so the line stays whole and has no
    // duration.
    if (before.empty())
        return {s, std::nullopt};
    return {before, seconds};
}

} // namespace

namespace {

// The lines of a track list, blank ones skipped, each without its leading
// number (see titlesFromTrackList).
std::vector<std::string_view> trackListLines(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    size_t begin = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r')
            continue;
        const std::string_view line = trimmed(text.substr(begin, i - begin));
        if (!line.empty())
            lines.push_back(line);
        // CR LF is one break; a lone CR or a lone LF also ends a line.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    // Decided over all lines before any of them changes: "99 Luftballons" among unnumbered lines
    // keeps its 99.
    bool allNumbered = true;
    for (const std::string_view line : lines)
        allNumbered = allNumbered && leadingNumber(line).has_value();
    for (std::string_view& line : lines)
        if (const auto numbered = leadingNumber(line); numbered && (numbered->punctuated || allNumbered))
            line = numbered->rest;
    return lines;
}

} // namespace

void takeAlbumFields(AlbumTexts& mine, const AlbumTexts& theirs)
{
    // Pairs of pointers to the four album fields; tracks is not touched.
    for (auto [field, given] : {std::pair{&mine.album, &theirs.album}, std::pair{&mine.albumArtist, &theirs.albumArtist},
                                std::pair{&mine.date, &theirs.date}, std::pair{&mine.genre, &theirs.genre}})
        if (!given->empty())
            *field = *given;
}

std::vector<std::string> titlesFromTrackList(std::string_view text)
{
    std::vector<std::string> titles;
    for (const std::string_view line : trackListLines(text))
        titles.emplace_back(splitDuration(line).before);
    return titles;
}

std::vector<std::optional<double>> durationsFromTrackList(std::string_view text)
{
    std::vector<std::optional<double>> durations;
    // The same lines are split the same way, so durations[k] belongs to the k-th title.
    for (const std::string_view line : trackListLines(text))
        durations.push_back(splitDuration(line).seconds);
    return durations;
}

SleeveLengths sleeveLengthsFromText(std::string_view text)
{
    SleeveLengths out;
    size_t begin = 0;
    // Runs until i equals the size so the last item is read too; an empty text or a trailing
    // separator gives an empty item, which is a fault.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',' && text[i] != ';')
            continue;
        const std::string_view item = trimmed(text.substr(begin, i - begin));
        begin = i + 1;
        const std::optional<double> seconds = sleeveLengthSeconds(item);
        if (!seconds || *seconds <= 0) {
            // The count of lengths taken so far is the item's place: "3:45,x,250" gives the fault
            // "x" at 1, and the 225 already read is cleared.
            out.faultIndex = out.lengths.size();
            out.fault = std::string(item);
            out.lengths.clear();
            return out;
        }
        out.lengths.push_back(*seconds);
    }
    return out;
}

} // namespace qs
