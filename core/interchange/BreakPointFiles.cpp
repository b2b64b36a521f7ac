#include "core/interchange/BreakPointFiles.h"

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "core/text/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace qs {

namespace {

// A cue time is a CD frame, 1/75 s: a cut it names may lie up to 6.7 ms off
// the one it was written from.
constexpr int kCueSlackMs = 7;

// ---- writing ----

std::string twoDigits(int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

// A cue sheet has no escapes: a '"' would end the string early, and a line end
// would start a command. Both become harmless.
std::string cueQuoted(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        safe += c == '"' ? '\'' : (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    return safe;
}

// A label may hold anything but the tab that ends a field and the line end.
std::string labelSafe(std::string_view text)
{
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        safe += (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    return safe;
}

// Whole milliseconds as seconds with six decimals.
std::string msSeconds(int64_t ms)
{
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%03lld000", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

// Whole microseconds as seconds with six decimals.
std::string usSeconds(int64_t us)
{
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(us / 1000000),
                  static_cast<long long>(us % 1000000));
    return text;
}

// ---- reading: the lines ----

struct Line {
    int number = 0;
    std::string_view text;
};

// The lines of text after any byte-order mark, each without its line end:
// LF, CRLF or a lone CR.
std::vector<Line> linesOf(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<Line> lines;
    int number = 1;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back({number++, text.substr(begin, i - begin)});
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    if (begin < text.size())
        lines.push_back({number, text.substr(begin)});
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The first blank-separated word of s, taken off s.
std::string_view takeWord(std::string_view& s)
{
    s = trimmed(s);
    size_t end = 0;
    while (end < s.size() && !isBlank(s[end]))
        ++end;
    const std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    s = trimmed(s);
    return word;
}

bool sameWord(std::string_view word, std::string_view upper)
{
    return word.size() == upper.size() &&
           std::equal(word.begin(), word.end(), upper.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

// A line's text as an error quotes it: short, printable.
std::string quoted(std::string_view text)
{
    std::string q = "'";
    for (size_t i = 0; i < text.size() && i < 40; ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        q += u < 0x20 || u == 0x7F ? '?' : text[i];
    }
    if (text.size() > 40)
        q += "...";
    return q + "'";
}

std::string atLine(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

std::string secondsText(double t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.3f s", t);
    return text;
}

// ---- reading: numbers ----

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t digitsValue(std::string_view s)
{
    int64_t v = 0;
    for (const char c : s)
        v = v * 10 + (c - '0');
    return v;
}

struct Decimal {
    double value = 0.0;
    size_t wholeDigits = 0;
};

// Digits, optionally a '.' or ',' and more digits; no sign, no exponent. At
// most nine digits either side, so no value loses a millisecond to a double.
std::optional<Decimal> decimal(std::string_view s)
{
    const size_t mark = s.find_first_of(".,");
    const std::string_view whole = s.substr(0, mark);
    const std::string_view fraction = mark == std::string_view::npos ? std::string_view() : s.substr(mark + 1);
    if (!allDigits(whole) || whole.size() > 9)
        return std::nullopt;
    if (mark != std::string_view::npos && (!allDigits(fraction) || fraction.size() > 9))
        return std::nullopt;
    double scale = 1.0;
    for (size_t i = 0; i < fraction.size(); ++i)
        scale *= 10.0;
    const double value = static_cast<double>(digitsValue(whole)) +
                         (fraction.empty() ? 0.0 : static_cast<double>(digitsValue(fraction)) / scale);
    return Decimal{value, whole.size()};
}

// h:mm:ss.sss, m:ss.sss or seconds; minutes and seconds after a colon have
// two digits and stay under 60.
std::optional<double> clockTime(std::string_view s)
{
    std::vector<std::string_view> parts;
    for (size_t colon; (colon = s.find(':')) != std::string_view::npos; s.remove_prefix(colon + 1))
        parts.push_back(s.substr(0, colon));
    parts.push_back(s);
    if (parts.size() > 3)
        return std::nullopt;
    const auto sec = decimal(parts.back());
    if (!sec)
        return std::nullopt;
    if (parts.size() == 1)
        return sec->value;
    if (sec->wholeDigits != 2 || sec->value >= 60.0)
        return std::nullopt;
    const std::string_view minutes = parts[parts.size() - 2];
    if (!allDigits(minutes) || minutes.size() > 9)
        return std::nullopt;
    if (parts.size() == 2)
        return static_cast<double>(digitsValue(minutes)) * 60.0 + sec->value;
    const std::string_view hours = parts[0];
    if (minutes.size() != 2 || digitsValue(minutes) >= 60 || !allDigits(hours) || hours.size() > 6)
        return std::nullopt;
    return static_cast<double>(digitsValue(hours) * 3600 + digitsValue(minutes) * 60) + sec->value;
}

// mm:ss:ff in CD frames; 1 to 4 digits of minutes, two of seconds and frames.
std::optional<int64_t> cueFrames(std::string_view s)
{
    const size_t first = s.find(':');
    const size_t second = first == std::string_view::npos ? first : s.find(':', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::string_view mm = s.substr(0, first);
    const std::string_view ss = s.substr(first + 1, second - first - 1);
    const std::string_view ff = s.substr(second + 1);
    if (!allDigits(mm) || mm.size() > 4 || !allDigits(ss) || ss.size() != 2 || !allDigits(ff) || ff.size() != 2)
        return std::nullopt;
    if (digitsValue(ss) >= 60 || digitsValue(ff) >= kCueFramesPerSecond)
        return std::nullopt;
    return (digitsValue(mm) * 60 + digitsValue(ss)) * kCueFramesPerSecond + digitsValue(ff);
}

// ---- reading: the formats ----

// A time as read, before it is placed.
struct Entry {
    double time = 0.0;
    int line = 0;
    TrackText text;
};

struct Parsed {
    std::vector<Entry> entries;
    std::string error;
    // A cue sheet's disc texts.
    std::string album, albumArtist, date, genre;
};

bool isCueSheet(const std::vector<Line>& lines)
{
    for (const Line& l : lines) {
        std::string_view rest = l.text;
        const std::string_view word = takeWord(rest);
        if (sameWord(word, "FILE") || sameWord(word, "TRACK") || sameWord(word, "INDEX"))
            return true;
    }
    return false;
}

std::vector<std::string_view> tabFields(std::string_view s)
{
    std::vector<std::string_view> fields;
    for (size_t tab; (tab = s.find('\t')) != std::string_view::npos; s.remove_prefix(tab + 1))
        fields.push_back(s.substr(0, tab));
    fields.push_back(s);
    return fields;
}

bool isLabelLine(std::string_view s)
{
    const auto fields = tabFields(trimmed(s));
    return fields.size() >= 2 && decimal(fields[0]) && decimal(fields[1]);
}

bool isLabelFile(const std::vector<Line>& lines)
{
    for (const Line& l : lines) {
        if (trimmed(l.text).empty() || l.text.starts_with('\\'))
            continue;
        return isLabelLine(l.text);
    }
    return false;
}

Parsed readLabelFile(const std::vector<Line>& lines)
{
    Parsed p;
    for (const Line& l : lines) {
        if (trimmed(l.text).empty() || l.text.starts_with('\\'))
            continue;
        // Leading blanks only: a label may end in blanks of its own.
        std::string_view s = l.text;
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        const auto fields = tabFields(s);
        const auto start = fields.size() >= 2 ? decimal(trimmed(fields[0])) : std::nullopt;
        if (!start || !decimal(trimmed(fields[1]))) {
            p.error = atLine(l.number, quoted(l.text) + " is not a label (start<TAB>end<TAB>label)");
            return p;
        }
        Entry e{start->value, l.number, {}};
        for (size_t f = 2; f < fields.size(); ++f)
            e.text.title += (f > 2 ? " " : "") + std::string(fields[f]);
        p.entries.push_back(std::move(e));
    }
    return p;
}

Parsed readTimeList(const std::vector<Line>& lines)
{
    Parsed p;
    for (const Line& l : lines) {
        std::string_view rest = l.text;
        const std::string_view word = takeWord(rest);
        if (word.empty())
            continue;
        const auto t = clockTime(word);
        if (!t) {
            p.error = atLine(l.number, quoted(word) + " is not a time (h:mm:ss.sss, m:ss.sss or seconds)");
            return p;
        }
        p.entries.push_back({*t, l.number, {std::string(rest), {}}});
    }
    return p;
}

// The text of a cue command's string: between the first '"' and the last one
// (titles written by hand hold quotes of their own), else the rest of the line.
std::string cueString(std::string_view rest)
{
    if (!rest.starts_with('"'))
        return std::string(rest);
    const size_t close = rest.rfind('"');
    return std::string(close == 0 ? rest.substr(1) : rest.substr(1, close - 1));
}

// A FILE's name without its folders, as either system writes them.
std::string_view baseName(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view stem(std::string_view name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

Parsed readCueSheet(const std::vector<Line>& lines, const std::string& recordingName)
{
    struct CueFile {
        std::string name;
        int line = 0;
    };
    struct CueTrack {
        int number = 0;
        int line = 0;
        TrackText text;
        int64_t frames = -1; // INDEX 01, -1 until read
        int file = -1;       // the FILE its INDEX 01 lies in
    };
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    Parsed p;
    for (const Line& l : lines) {
        std::string_view rest = l.text;
        const std::string_view word = takeWord(rest);
        if (word.empty())
            continue;
        if (sameWord(word, "REM")) {
            // REM DATE and REM GENRE carry the disc's date and genre, as
            // rippers write them; every other remark is skipped.
            const std::string_view what = takeWord(rest);
            if (sameWord(what, "DATE"))
                p.date = cueString(rest);
            else if (sameWord(what, "GENRE"))
                p.genre = cueString(rest);
            continue;
        }
        if (sameWord(word, "FILE")) {
            std::string name = cueString(rest);
            // An unquoted name runs to the type word.
            if (!rest.starts_with('"')) {
                std::string_view r = rest;
                name = std::string(takeWord(r));
            }
            files.push_back({std::move(name), l.number});
        } else if (sameWord(word, "TRACK")) {
            const std::string_view number = takeWord(rest);
            if (!allDigits(number) || number.size() > 3) {
                p.error = atLine(l.number, "TRACK needs its number, not " + quoted(number));
                return p;
            }
            tracks.push_back({static_cast<int>(digitsValue(number)), l.number, {}, -1, -1});
        } else if (sameWord(word, "TITLE") || sameWord(word, "PERFORMER")) {
            // Before the first TRACK they are the disc's, not a track's.
            const bool title = sameWord(word, "TITLE");
            if (!tracks.empty())
                (title ? tracks.back().text.title : tracks.back().text.performer) = cueString(rest);
            else
                (title ? p.album : p.albumArtist) = cueString(rest);
        } else if (sameWord(word, "INDEX")) {
            const std::string_view number = takeWord(rest);
            const std::string_view time = takeWord(rest);
            if (!allDigits(number) || number.size() > 2) {
                p.error = atLine(l.number, "INDEX needs its number, not " + quoted(number));
                return p;
            }
            const auto frames = cueFrames(time);
            if (!frames) {
                p.error = atLine(l.number, quoted(time) + " is not a cue time (mm:ss:ff, 75 frames a second)");
                return p;
            }
            if (tracks.empty()) {
                p.error = atLine(l.number, "INDEX before any TRACK");
                return p;
            }
            if (digitsValue(number) != 1)
                continue;
            if (tracks.back().frames >= 0) {
                p.error = atLine(l.number, "a second INDEX 01 in track " + twoDigits(tracks.back().number));
                return p;
            }
            tracks.back().frames = *frames;
            tracks.back().file = static_cast<int>(files.size()) - 1;
            tracks.back().line = l.number;
        }
        // Every other command (CATALOG, FLAGS, ISRC, PREGAP, ...) says nothing
        // about where the tracks start.
    }

    int chosen = -1; // -1: every track, there being at most one FILE
    if (files.size() > 1) {
        // The exact name first; then with another case; then with another
        // extension (a cue written for the FLAC of the same recording).
        const std::string_view wanted = recordingName;
        const auto names = [&](int level, std::string_view n) {
            switch (level) {
            case 0: return n == wanted;
            case 1: return sameIgnoringCase(n, wanted);
            default: return sameIgnoringCase(stem(n), stem(wanted));
            }
        };
        for (int level = 0; level < 3 && chosen < 0; ++level) {
            for (size_t f = 0; f < files.size(); ++f) {
                if (!names(level, baseName(files[f].name)))
                    continue;
                if (chosen >= 0) {
                    p.error = atLine(files[f].line, "a second FILE naming " + recordingName);
                    return p;
                }
                chosen = static_cast<int>(f);
            }
        }
        if (chosen < 0) {
            p.error = atLine(files[1].line, "the cue sheet names " + std::to_string(files.size()) +
                                                " files and none of them is " + recordingName);
            return p;
        }
    }
    for (const CueTrack& t : tracks) {
        if (t.frames < 0) {
            p.error = atLine(t.line, "track " + twoDigits(t.number) + " has no INDEX 01");
            return p;
        }
        if (chosen < 0 || t.file == chosen)
            p.entries.push_back({static_cast<double>(t.frames) / kCueFramesPerSecond, t.line, t.text});
    }
    return p;
}

} // namespace

std::string cueTime(int64_t frame, int64_t rate)
{
    rate = std::max<int64_t>(rate, 1);
    const int64_t cd = (frame * 2 * kCueFramesPerSecond + rate) / (2 * rate);
    const int64_t perMinute = 60 * kCueFramesPerSecond;
    return twoDigits(cd / perMinute) + ":" + twoDigits(cd / kCueFramesPerSecond % 60) + ":" +
           twoDigits(cd % kCueFramesPerSecond);
}

CueSheetText cueSheetText(const Document& doc, const std::vector<TrackText>& texts)
{
    AlbumTexts album;
    album.tracks = texts;
    return cueSheetText(doc, album);
}

CueSheetText cueSheetText(const Document& doc, const AlbumTexts& album)
{
    const std::vector<TrackText>& texts = album.tracks;
    const CutPlan plan = makeCutPlan(doc);
    CueSheetText cue;
    if (plan.tracks.size() > static_cast<size_t>(kCueMaxTracks)) {
        cue.refusal = "A cue sheet numbers at most " + std::to_string(kCueMaxTracks) + " tracks; the break points make " +
                      std::to_string(plan.tracks.size()) + ".";
        return cue;
    }
    std::string& text = cue.text;
    if (!album.genre.empty())
        text += "REM GENRE \"" + cueQuoted(album.genre) + "\"\n";
    if (!album.date.empty())
        text += "REM DATE " + cueQuoted(album.date) + "\n";
    if (!album.albumArtist.empty())
        text += "PERFORMER \"" + cueQuoted(album.albumArtist) + "\"\n";
    if (!album.album.empty())
        text += "TITLE \"" + cueQuoted(album.album) + "\"\n";
    text += "FILE \"" + cueQuoted(fileNameOf(doc.sourcePath)) + "\" WAVE\n";
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        text += "  TRACK " + twoDigits(static_cast<int64_t>(k) + 1) + " AUDIO\n";
        const TrackText none;
        const TrackText& t = k < texts.size() ? texts[k] : none;
        if (!t.title.empty())
            text += "    TITLE \"" + cueQuoted(t.title) + "\"\n";
        if (!t.performer.empty())
            text += "    PERFORMER \"" + cueQuoted(t.performer) + "\"\n";
        text += "    INDEX 01 " + cueTime(k == 0 ? 0 : plan.tracks[k].firstFrame, plan.info.samplesPerSec) + "\n";
    }
    return cue;
}

std::string labelFileText(const Document& doc, const std::vector<TrackText>& texts)
{
    const CutPlan plan = makeCutPlan(doc);
    const int64_t rate = std::max(plan.info.samplesPerSec, 1);
    std::string text;
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        const TrackCut& cut = plan.tracks[k];
        std::string end;
        if (k + 1 < plan.tracks.size()) {
            end = msSeconds(cut.endMs);
        } else {
            const int64_t frames = cut.firstFrame + cut.frameCount;
            end = usSeconds((frames * 2000000 + rate) / (2 * rate));
        }
        const std::string& title = k < texts.size() ? texts[k].title : std::string();
        const std::string label = title.empty() ? "Track " + twoDigits(static_cast<int64_t>(k) + 1) : labelSafe(title);
        text += msSeconds(cut.startMs) + '\t' + end + '\t' + label + '\n';
    }
    return text;
}

const char* formatName(BreakPointFormat format)
{
    switch (format) {
    case BreakPointFormat::CueSheet: return "cue sheet";
    case BreakPointFormat::LabelFile: return "label file";
    case BreakPointFormat::TimeList: return "list of times";
    }
    return "";
}

std::vector<TrackText> BreakPointImport::trackTexts() const
{
    std::vector<TrackText> texts;
    if (times.empty() || times.front().at.second != 0)
        texts.emplace_back();
    for (const ImportedTime& t : times)
        texts.push_back(t.text);
    return texts;
}

AlbumTexts BreakPointImport::albumTexts() const
{
    AlbumTexts texts;
    texts.album = album;
    texts.albumArtist = albumArtist;
    texts.date = date;
    texts.genre = genre;
    texts.tracks = trackTexts();
    return texts;
}

BreakPointImport importBreakPoints(std::string_view text, const Document& doc)
{
    const std::vector<Line> lines = linesOf(text);
    BreakPointImport result;
    Parsed parsed;
    // A cut just past half a second after the last second may still be that
    // second's +500 ms, moved by the cue's grid.
    int slackMs = 0;
    if (isCueSheet(lines)) {
        result.format = BreakPointFormat::CueSheet;
        parsed = readCueSheet(lines, fileNameOf(doc.sourcePath));
        slackMs = kCueSlackMs;
    } else if (isLabelFile(lines)) {
        result.format = BreakPointFormat::LabelFile;
        parsed = readLabelFile(lines);
    } else {
        result.format = BreakPointFormat::TimeList;
        parsed = readTimeList(lines);
    }
    if (!parsed.error.empty()) {
        result.error = std::move(parsed.error);
        return result;
    }
    const std::vector<Entry>& entries = parsed.entries;
    if (entries.empty()) {
        result.error = std::string("the ") + formatName(result.format) + " holds no times";
        return result;
    }

    const int last = lastListed(doc);
    // Half a second after one second is half a second before the next, and
    // cutToBreak takes the later. Where that second cannot take the cut (it
    // is past the last, or the next time needs it), the second before takes
    // it at +500 ms: the same cut. Placed from the end, so each time leaves
    // the time before it as much room as it can.
    std::vector<BreakAt> at(entries.size());
    int right = last + 1; // the second the time after takes
    for (size_t i = entries.size(); i-- > 0;) {
        at[i] = cutToBreak(entries[i].time);
        if (at[i].second >= right && at[i].offsetMs <= kMinOffsetMs + slackMs && at[i].second - 1 > 0 &&
            at[i].second - 1 < right)
            at[i] = {at[i].second - 1, kMaxOffsetMs};
        right = at[i].second;
    }

    int previous = -1; // the second the time before was placed on
    int breaks = 0;
    std::vector<ImportedTime> times;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (i > 0 && e.time <= entries[i - 1].time) {
            result.error = atLine(e.line, secondsText(e.time) + " does not come after " +
                                              secondsText(entries[i - 1].time) + " (line " +
                                              std::to_string(entries[i - 1].line) + "): the times must rise");
            return result;
        }
        if (at[i].second > last) {
            result.error = atLine(e.line, secondsText(e.time) + " lies beyond the recording's last second (" +
                                              std::to_string(last) + ")");
            return result;
        }
        if (at[i].second <= previous) {
            result.error = atLine(e.line, secondsText(e.time) + " falls on second " + std::to_string(at[i].second) +
                                              ", as " + secondsText(entries[i - 1].time) + " (line " +
                                              std::to_string(entries[i - 1].line) +
                                              ") does: a second carries one break point");
            return result;
        }
        if (at[i].second > 0 && ++breaks > kMaxBreaks) {
            result.error = atLine(e.line, "more than " + std::to_string(kMaxBreaks) +
                                              " break points, more than a recording can have");
            return result;
        }
        previous = at[i].second;
        times.push_back({e.time, e.line, at[i], e.text});
    }
    result.times = std::move(times);
    result.album = std::move(parsed.album);
    result.albumArtist = std::move(parsed.albumArtist);
    result.date = std::move(parsed.date);
    result.genre = std::move(parsed.genre);
    return result;
}

int applyImport(Document& doc, const BreakPointImport& imported)
{
    clearBreakPoints(doc);
    const bool startMoved = !imported.times.empty() && imported.times.front().at.second == 0;
    setOffsetAt(doc, 0, startMoved ? imported.times.front().at.offsetMs : 0);
    int set = 0;
    for (const ImportedTime& t : imported.times) {
        if (t.at.second == 0)
            continue;
        const BreakEdit edit = setBreakAt(doc, t.at.second, true);
        if (edit != BreakEdit::Set && edit != BreakEdit::Unchanged)
            continue;
        setOffsetAt(doc, t.at.second, t.at.offsetMs);
        ++set;
    }
    return set;
}

namespace {

// The seconds the tracks start on: 0, then each break point's.
std::vector<int> trackStarts(const Document& doc)
{
    std::vector<int> starts{0};
    const int last = lastListed(doc);
    for (int s = 1; s <= last; ++s)
        if (hasBreakAt(doc, s))
            starts.push_back(s);
    return starts;
}

} // namespace

ImportAdded addImport(Document& doc, const BreakPointImport& imported, AlbumTexts& texts)
{
    const int slack = imported.format == BreakPointFormat::CueSheet ? kCueSlackMs : 0;
    const int last = lastListed(doc);
    ImportAdded result;
    // Where each time names a cut the document has, the second carrying it;
    // -1 for a cut to be made.
    std::vector<int> carriedBy(imported.times.size(), -1);
    int adding = 0;
    // Everything is checked before anything changes.
    for (size_t i = 0; i < imported.times.size(); ++i) {
        const ImportedTime& t = imported.times[i];
        const auto refuse = [&](const std::string& why) {
            result.refusal = atLine(t.line, secondsText(t.time) + " " + why);
            return result;
        };
        if (t.at.second == 0) {
            // A file starting its first track at the start says nothing
            // against a start moved here.
            const int start = offsetOf(doc, 0);
            if (t.at.offsetMs == 0 || std::abs(start - t.at.offsetMs) <= slack) {
                carriedBy[i] = 0;
                continue;
            }
            if (start != 0)
                return refuse("moves the first track's start, which the recording has at " +
                              secondsText(start / 1000.0) + " already");
            continue;
        }
        // A cut half a second from a second may be carried by either second.
        const int ms = t.at.second * 1000 + t.at.offsetMs;
        for (int s = std::max(t.at.second - 1, 1); s <= std::min(t.at.second + 1, last); ++s)
            if (hasBreakAt(doc, s) && std::abs(cutPointMs(doc, s) - ms) <= slack)
                carriedBy[i] = s;
        if (carriedBy[i] >= 0)
            continue;
        if (hasBreakAt(doc, t.at.second))
            return refuse("falls on second " + std::to_string(t.at.second) + ", whose break point cuts at " +
                          secondsText(cutPointMs(doc, t.at.second) / 1000.0) + ": a second carries one break point");
        ++adding;
    }
    if (doc.breakCount + adding > kMaxBreaks) {
        result.refusal = "the recording has " + std::to_string(doc.breakCount) + " break points and the file adds " +
                         std::to_string(adding) + ": more than " + std::to_string(kMaxBreaks) +
                         ", more than a recording can have";
        return result;
    }

    const std::vector<int> before = trackStarts(doc);
    std::map<int, TrackText> textAt; // by the second a track starts on
    for (size_t k = 0; k < before.size(); ++k)
        if (!texts.track(k).empty())
            textAt[before[k]] = texts.track(k);
    for (size_t i = 0; i < imported.times.size(); ++i) {
        const ImportedTime& t = imported.times[i];
        const int second = carriedBy[i] >= 0 ? carriedBy[i] : t.at.second;
        if (!t.text.empty())
            textAt[second] = t.text;
        if (carriedBy[i] >= 0)
            continue;
        if (t.at.second > 0) {
            setBreakAt(doc, t.at.second, true);
            ++result.added;
        }
        setOffsetAt(doc, t.at.second, t.at.offsetMs);
    }

    std::vector<TrackText> tracks;
    for (const int start : trackStarts(doc)) {
        const auto found = textAt.find(start);
        tracks.push_back(found == textAt.end() ? TrackText{} : found->second);
    }
    // Texts beyond the tracks there were stay beyond the tracks there are.
    for (size_t k = before.size(); k < texts.tracks.size(); ++k)
        tracks.push_back(texts.tracks[k]);
    while (!tracks.empty() && tracks.back().empty())
        tracks.pop_back();
    texts.tracks = std::move(tracks);
    for (auto [mine, theirs] : {std::pair{&texts.album, &imported.album}, std::pair{&texts.albumArtist, &imported.albumArtist},
                                std::pair{&texts.date, &imported.date}, std::pair{&texts.genre, &imported.genre}})
        if (mine->empty())
            *mine = *theirs;
    return result;
}

} // namespace qs
