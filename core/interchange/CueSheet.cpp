#include "core/interchange/CueSheet.h"

#include "core/document/CutPlan.h"
#include "core/text/ControlCharacters.h"
#include "core/text/Paths.h"

#include <algorithm>
#include <optional>

namespace qs {

namespace {

// A cue sheet has no escapes: a '"' would end the string early, and a line end
// would start a command. Both become harmless.
std::string cueQuoted(std::string_view text)
{
    std::string safe = withoutControls(text, ' ');
    std::replace(safe.begin(), safe.end(), '"', '\'');
    return safe;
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

// "296.580": seconds with one to three decimals, nothing else.
std::optional<double> cutSeconds(std::string_view s)
{
    const size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    const std::string_view ms = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    if (!allDigits(whole) || whole.size() > 9 || (point != std::string_view::npos && (!allDigits(ms) || ms.size() > 3)))
        return std::nullopt;
    int64_t thousandths = digitsValue(ms);
    for (size_t i = ms.size(); i < 3; ++i)
        thousandths *= 10;
    return (digitsValue(whole) * 1000 + thousandths) / 1000.0;
}

std::string_view stem(std::string_view name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

bool isCueSheet(const std::vector<TextLine>& lines)
{
    for (const TextLine& l : lines) {
        std::string_view rest = l.text;
        const std::string_view word = takeWord(rest);
        if (sameWord(word, "FILE") || sameWord(word, "TRACK") || sameWord(word, "INDEX"))
            return true;
    }
    return false;
}

TimesRead readCueSheet(const std::vector<TextLine>& lines, const std::string& recordingName)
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
        std::string written; // its time as the file writes it
        std::optional<double> exact; // REM QUILLSTONE_CUT
        std::string exactWritten;
    };
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    TimesRead p;
    for (const TextLine& l : lines) {
        std::string_view rest = l.text;
        const std::string_view word = takeWord(rest);
        if (word.empty())
            continue;
        if (sameWord(word, "REM")) {
            // REM DATE and REM GENRE carry the disc's date and genre, as
            // rippers write them; every other remark is skipped.
            const std::string_view what = takeWord(rest);
            if (sameWord(what, "DATE")) {
                p.date = cueString(rest);
            } else if (sameWord(what, "GENRE")) {
                p.genre = cueString(rest);
            } else if (sameWord(what, kExactCutRemark) && !tracks.empty() && !tracks.back().exact) {
                // A remark: one that does not read is passed over, as any
                // other remark is, and the INDEX stands.
                const std::string_view value = takeWord(rest);
                if (const auto seconds = cutSeconds(value); seconds && takeWord(rest).empty()) {
                    tracks.back().exact = seconds;
                    tracks.back().exactWritten = std::string(value);
                }
            }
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
            tracks.push_back({static_cast<int>(digitsValue(number)), l.number, {}, -1, -1, {}, {}, {}});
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
            tracks.back().written = std::string(time);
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
    if (chosen >= 0)
        p.file = std::string(baseName(files[static_cast<size_t>(chosen)].name));
    else if (!files.empty())
        p.file = std::string(baseName(files.front().name));
    for (const CueTrack& t : tracks) {
        if (t.frames < 0) {
            p.error = atLine(t.line, "track " + twoDigits(t.number) + " has no INDEX 01");
            return p;
        }
        if (chosen < 0 || t.file == chosen)
            p.entries.push_back(
                {static_cast<double>(t.frames) / kCueFramesPerSecond, t.line, t.text, t.written, t.exact, t.exactWritten});
    }
    return p;
}

int64_t cueFrameOf(int64_t frame, int64_t rate)
{
    rate = std::max<int64_t>(rate, 1);
    return (frame * 2 * kCueFramesPerSecond + rate) / (2 * rate);
}

std::string cueTime(int64_t frame, int64_t rate)
{
    const int64_t cd = cueFrameOf(frame, rate);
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
    if (!plan.ok()) {
        cue.refusal = plan.refusal;
        return cue;
    }
    // Two cuts a few milliseconds apart may round to one CD frame: such a cue
    // sheet would start two tracks together and read back as neither.
    std::vector<std::string> index(plan.tracks.size());
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        index[k] = cueTime(k == 0 ? 0 : plan.tracks[k].firstFrame, plan.info.samplesPerSec);
        if (k > 0 && index[k] == index[k - 1]) {
            cue.refusal = "Tracks " + twoDigits(static_cast<int64_t>(k)) + " and " +
                          twoDigits(static_cast<int64_t>(k) + 1) + " would both start at " + index[k] +
                          " in a cue sheet, which counts time in 1/75 s: it cannot tell their cuts apart.";
            return cue;
        }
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
        // What the INDEX cannot say the remark beside it says to the
        // millisecond: a cut off the CD's 1/75 s grid, or one whose frame
        // the INDEX rounds away from its time (at a rate of a few frames a
        // second, 2.200 s cuts at the frame of 2.000 s). Other programs pass
        // remarks over.
        const int64_t ms = plan.tracks[k].startMs;
        const int64_t indexCd = cueFrameOf(plan.tracks[k].firstFrame, plan.info.samplesPerSec);
        const bool indexSaysIt = ms * kCueFramesPerSecond % 1000 == 0 && indexCd == ms * kCueFramesPerSecond / 1000;
        if (k > 0 && !indexSaysIt) {
            text += std::string("    REM ") + kExactCutRemark + " " + fixedSeconds(ms, 3) + "\n";
        }
        text += "    INDEX 01 " + index[k] + "\n";
    }
    return cue;
}

} // namespace qs
