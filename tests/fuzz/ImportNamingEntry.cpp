/*
 * Each fuzz input drives break-point import, export and file naming against one of six cached
 * recordings, and any broken promise prints its reason and the input, then aborts. Byte 0 picks
 * the recording and byte 1 holds flags. The rest is split at zero bytes into the import text, a
 * name pattern and a track list. Accepted imports are checked, applied or added to earlier cuts,
 * turned into a cut plan and round-tripped through a label file and a cue sheet into the second
 * copy. The track list then feeds titles, lengths and sleeve lengths, and the pattern names every
 * track in plain and portable form.
 */
#include "tests/fuzz/ImportNamingEntry.h"

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "core/document/Recording.h"
#include "core/interchange/BreakPointImport.h"
#include "core/interchange/CueSheet.h"
#include "core/interchange/LabelFile.h"
#include "core/text/AlbumTexts.h"
#include "core/text/ControlCharacters.h"
#include "core/text/TrackNaming.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qs::fuzz {

namespace {

namespace fs = std::filesystem;

// Prints the broken promise and at most 4000 bytes of the offending text to stderr, then aborts so
// the fuzzer keeps the input as a crash.
[[noreturn]] void fail(const std::string& what, std::string_view input = {})
{
    std::fprintf(stderr, "importAndName: %s\n", what.c_str());
    if (!input.empty())
        std::fprintf(stderr, "--- text ---\n%.*s\n---\n", static_cast<int>(std::min<size_t>(input.size(), 4000)),
                     input.data());
    // Flushed by hand because std::abort does not flush C streams.
    std::fflush(stderr);
    std::abort();
}

void check(bool ok, const std::string& what, std::string_view input = {})
{
    if (!ok)
        fail(what, input);
}

// Appends the low `bytes` bytes of v, least significant first, as RIFF stores numbers; v = 16 with
// bytes = 2 gives 0x10, 0x00.
void putLe(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One recording to build: its file name, PCM layout and length in frames.
struct Shape {
    const char* name;
    int channels;
    int rate;
    int bits;
    int64_t frames;
};

// The recordings an input may pick: rates where a frame is a millisecond,
// where cuts fall between milliseconds, and where many milliseconds share a
// frame; lengths of a whole hour, ending inside a second, under a second, and
// with more seconds than break points. Only the header is ever read: the
// audio is a hole in a sparse file.
constexpr std::array<Shape, 6> kShapes = {{
    {"side.wav", 1, 1000, 8, 3600000},
    {"cd.wav", 2, 44100, 16, 904050},  // 20.5 s
    {"short.wav", 1, 8000, 16, 5600},  // 0.7 s
    {"slow.wav", 1, 10, 8, 100013},    // 10001.3 s
    {"hi.wav", 2, 48000, 24, 28800000}, // 600 s
    {"tiny.wav", 1, 3, 8, 92},         // 30.67 s at 3 Hz
}};

// Loaded once; each input puts its recording back to no break points.
class Recordings {
public:
    // Writes a 44-byte PCM header for each shape into a fresh scratch folder, then loads each file
    // twice, once per working copy.
    Recordings()
    {
        std::string pattern = (fs::temp_directory_path() / "qs-fuzz-import-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the string's own buffer must be passed.
        if (::mkdtemp(pattern.data()) == nullptr)
            fail("cannot create a scratch folder");
        root_ = pattern;
        for (size_t i = 0; i < kShapes.size(); ++i) {
            const Shape& s = kShapes[i];
            // Bytes per frame; for cd.wav 2 channels of 16 bits give 4, so its data is 904050 * 4
            // = 3616200 bytes.
            const uint32_t align = static_cast<uint32_t>(s.channels * s.bits / 8);
            const uint64_t bytes = static_cast<uint64_t>(s.frames) * align;
            std::vector<uint8_t> h{'R', 'I', 'F', 'F'};
            // The RIFF size counts everything after itself: 36 header bytes after the size field,
            // then the audio.
            putLe(h, static_cast<uint32_t>(36 + bytes), 4);
            h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
            putLe(h, 16, 4);
            putLe(h, 1, 2);
            putLe(h, static_cast<uint32_t>(s.channels), 2);
            putLe(h, static_cast<uint32_t>(s.rate), 4);
            putLe(h, static_cast<uint32_t>(s.rate) * align, 4);
            putLe(h, align, 2);
            putLe(h, static_cast<uint32_t>(s.bits), 2);
            h.insert(h.end(), {'d', 'a', 't', 'a'});
            putLe(h, static_cast<uint32_t>(bytes), 4);
            const fs::path path = root_ / s.name;
            {
                std::ofstream f(path, std::ios::binary);
                f.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
            }
            // Extending the file past its header leaves a hole, so an hour of audio costs no disk
            // space and reads as zeros.
            fs::resize_file(path, h.size() + bytes);
            for (auto* doc : {&docs_[i], &back_[i]}) {
                *doc = makeDocument();
                LoadObserver quick;
                // Silence measurement is turned off for a quicker load of the working copies.
                quick.measureSilence = false;
                if (!loadRecording(**doc, path.string(), quick).loaded())
                    fail(std::string("cannot load ") + s.name);
                (*doc)->sourcePath = path.string();
            }
        }
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~Recordings()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Recordings(const Recordings&) = delete;
    Recordings& operator=(const Recordings&) = delete;

    // The recording the input works on, and a second copy the exports are
    // read back into; both without break points.
    Document& doc(size_t i) { return reset(*docs_[i % kShapes.size()]); }
    // Any index is taken modulo the shape count, so byte 0 = 200 picks 200 % 6 = 2, short.wav.
    Document& back(size_t i) { return reset(*back_[i % kShapes.size()]); }

private:
    // Clears break points, puts the first track's start back to 0 ms and rebuilds the table: the
    // state every input starts from.
    static Document& reset(Document& doc)
    {
        clearBreakPoints(doc);
        setOffsetAt(doc, 0, 0);
        rebuildTrackTable(doc);
        return doc;
    }

    fs::path root_;
    std::array<std::unique_ptr<Document>, kShapes.size()> docs_;
    std::array<std::unique_ptr<Document>, kShapes.size()> back_;
};

// Built on the first input and kept for all later ones, so the files are written and loaded only
// once per run.
Recordings& recordings()
{
    static Recordings r;
    return r;
}

// Every cut in milliseconds, the first track's start first.
std::vector<int64_t> cutsOf(const Document& doc)
{
    // The first entry is second 0's offset, the first track's start, even when it is 0.
    std::vector<int64_t> cuts{offsetOf(doc, 0)};
    for (int s = 1; s <= lastListed(doc); ++s)
        if (hasBreakAt(doc, s))
            cuts.push_back(cutPointMs(doc, s));
    return cuts;
}

// Cuts as one line for failure messages, e.g. "0 12500 30000 ".
std::string cutsText(const std::vector<int64_t>& cuts)
{
    std::string t;
    for (const int64_t c : cuts)
        t += std::to_string(c) + " ";
    return t;
}

// The import's promises about what it accepted.
void checkAccepted(const BreakPointImport& imported, const Document& doc, std::string_view text)
{
    // A refusal must come with no times, so an accepted import must have at least one.
    check(!imported.times.empty(), "an accepted import holds no times", text);
    const int last = lastListed(doc);
    for (size_t i = 0; i < imported.times.size(); ++i) {
        const ImportedTime& t = imported.times[i];
        check(t.time >= 0 && t.time < doc.waveInfo.duration, "an accepted time lies outside the recording", text);
        check(t.at.second >= 0 && t.at.second <= last, "an accepted time lies on a second not listed", text);
        // Each offset moves its cut within the bounds kMinOffsetMs..kMaxOffsetMs around its
        // second.
        check(t.at.offsetMs >= kMinOffsetMs && t.at.offsetMs <= kMaxOffsetMs, "an offset beyond half a second", text);
        check(i == 0 || t.at.second > 0, "a time after the first lies on second 0", text);
        if (i > 0) {
            const ImportedTime& p = imported.times[i - 1];
            check(t.time > p.time, "accepted times do not rise", text);
            check(t.at.second > p.at.second, "accepted times share a second", text);
            // Absolute cut in ms is second * 1000 + offset, so second 12 at +500 (12500) and
            // second 13 at -499 (12501) differ by one ms and both pass.
            check(t.at.second * 1000 + t.at.offsetMs > p.at.second * 1000 + p.at.offsetMs,
                  "accepted times cut at one point", text);
        }
    }
}

// A plan that is ok must hold no empty track and start its tracks strictly later one after
// another; `after` names the step for the message.
void checkPlan(const Document& doc, const char* after, std::string_view text)
{
    const CutPlan plan = makeCutPlan(doc);
    check(plan.ok(), std::string(after) + " made a plan with an empty track: " + plan.refusal, text);
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        check(plan.tracks[k].frameCount > 0, std::string(after) + ": an empty track in a plan that is ok", text);
        if (k > 0)
            check(plan.tracks[k].startMs > plan.tracks[k - 1].startMs, "tracks that do not start later", text);
    }
}

// Export, then import into a fresh copy of the recording: the same cuts, to
// the millisecond, from a label file and from a cue sheet (whose remark
// carries each cut its INDEX cannot say).
void checkRoundTrip(Document& doc, Document& back, const AlbumTexts& texts, std::string_view source)
{
    // Taken before export so both read-backs compare against the same cuts.
    const std::vector<int64_t> cuts = cutsOf(doc);

    const std::string labels = labelFileText(doc, texts.tracks);
    const BreakPointImport fromLabels = importBreakPoints(labels, back);
    check(fromLabels.ok(), "an exported label file is refused: " + fromLabels.error + "\n" + labels, source);
    check(fromLabels.format == BreakPointFormat::LabelFile, "an exported label file is read as another format",
          labels);
    applyImport(back, fromLabels);
    rebuildTrackTable(back);
    check(cutsOf(back) == cuts,
          "a label file reads back to other cuts: " + cutsText(cuts) + "-> " + cutsText(cutsOf(back)), labels);

    const CueSheetText cue = cueSheetText(doc, texts);
    // Only these two refusals are allowed: too many tracks, or a cut the 1/75 s timing of a cue
    // sheet cannot place.
    if (!cue.ok()) {
        const bool known = cue.refusal.starts_with("A cue sheet numbers at most") ||
                           cue.refusal.find("in a cue sheet, which counts time in 1/75 s") != std::string::npos;
        check(known, "a cue sheet refused for another reason: " + cue.refusal, source);
        return;
    }
    // The copy still holds the label file's cuts; cleared so the cue sheet is read onto an empty
    // recording.
    clearBreakPoints(back);
    setOffsetAt(back, 0, 0);
    const BreakPointImport fromCue = importBreakPoints(cue.text, back);
    check(fromCue.ok(), "an exported cue sheet is refused: " + fromCue.error + "\n" + cue.text, source);
    check(fromCue.format == BreakPointFormat::CueSheet, "an exported cue sheet is read as another format", cue.text);
    applyImport(back, fromCue);
    rebuildTrackTable(back);
    const std::vector<int64_t> read = cutsOf(back);
    check(read.size() == cuts.size(), "a cue sheet reads back to another number of cuts", cue.text);
    // Track 01 is always 00:00:00: a start moved off second 0 is not in the sheet.
    for (size_t i = 1; i < cuts.size(); ++i)
        check(read[i] == cuts[i], "a cue sheet reads back to other cuts: " + cutsText(cuts) + "-> " + cutsText(read),
              cue.text);
}

// A name as a folder entry takes it, as the pattern's promises say.
void checkNames(const std::vector<std::string>& names, int count, const TrackNaming& naming, std::string_view pattern)
{
    // trackFileNames must return exactly one name per track.
    check(names.size() == static_cast<size_t>(count), "a name is missing", pattern);
    std::set<std::string> seen;
    for (const std::string& name : names) {
        // Longer than the extension and ending in it, so the stem before it is not empty.
        check(name.size() > naming.extension.size() && name.ends_with(naming.extension), "a name without its stem",
              pattern);
        // 255 bytes is the usual limit for one folder entry.
        check(name.size() <= 255, "a name longer than a folder entry: " + name, pattern);
        check(name.front() != '.', "a hidden name: " + name, pattern);
        check(name.find('/') == std::string::npos, "a '/' in a name: " + name, pattern);
        for (size_t i = 0; i < name.size(); ++i)
            check(controlLength(name, i) == 0, "a control character in a name: " + name, pattern);
        std::string key = name;
        if (naming.portable) {
            for (const char c : std::string_view("\\:?*\"<>|"))
                check(name.find(c) == std::string::npos, "a character FAT refuses in a portable name: " + name,
                      pattern);
            const std::string_view stem = std::string_view(name).substr(0, name.size() - naming.extension.size());
            check(stem.back() != ' ' && stem.back() != '.', "a portable name ending in a space or dot: " + name,
                  pattern);
            // The device check uses the stem up to its first dot, trailing spaces dropped and
            // upper-cased: stem "nul.txt" gives word "NUL".
            std::string word(stem.substr(0, std::min(stem.find('.'), stem.size())));
            while (!word.empty() && word.back() == ' ')
                word.pop_back();
            for (char& c : word)
                c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            // Reserved words, and COM or LPT followed by one digit or by one of the listed
            // two-byte sequences.
            const bool device = word == "CON" || word == "PRN" || word == "AUX" || word == "NUL" ||
                                word == "CONIN$" || word == "CONOUT$" ||
                                ((word.starts_with("COM") || word.starts_with("LPT")) &&
                                 ((word.size() == 4 && word[3] >= '0' && word[3] <= '9') ||
                                  (word.size() == 5 && word[3] == '\xC2' &&
                                   (word[4] == '\xB9' || word[4] == '\xB2' || word[4] == '\xB3'))));
            check(!device, "a device name of Windows: " + name, pattern);
            // Portable names are compared lower-cased, so "A.wav" and "a.wav" count as one name on
            // a case-blind file system.
            for (char& c : key)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        check(seen.insert(key).second, "two tracks with one name: " + name, pattern);
    }
}

// Cuts a recording may have before an added import: none, a moved start,
// break points with offsets of both signs, cuts a millisecond apart.
const std::vector<std::vector<std::array<int, 2>>> kBefore = {
    {},
    {{0, 300}},
    {{5, 0}, {12, 500}, {50, -20}},
    {{1, -500}, {2, 499}, {3, -499}},
    {{12, 500}, {13, -499}},
    {{0, 499}, {1, 0}, {20, 500}},
    {{7, 250}},
    {{0, 120}, {9, -500}, {10, 500}},
};

} // namespace

void importAndName(const uint8_t* data, size_t size)
{
    // The two control bytes must be there; shorter inputs test nothing.
    if (size < 2)
        return;
    // Bit 1 of `how` picks the extension, bit 2 the adding mode, and bits 3 and up one of the
    // earlier cut sets.
    const size_t shape = data[0];
    const uint8_t how = data[1];
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    // The file's text, the name pattern, the track list: split at zero bytes,
    // which no text file holds.
    const size_t firstZero = std::min(rest.find('\0'), rest.size());
    const std::string_view text = rest.substr(0, firstZero);
    // Without a zero byte firstZero equals the size and +1 would run past the end; the clamp gives
    // empty later parts instead, so "A\0B" yields text A, pattern B and an empty track list.
    const std::string_view after = rest.substr(std::min(firstZero + 1, rest.size()));
    const size_t secondZero = std::min(after.find('\0'), after.size());
    const std::string_view pattern = after.substr(0, secondZero);
    const std::string_view trackList = after.substr(std::min(secondZero + 1, after.size()));

    // Both copies come back reset, whatever the previous input left on them.
    Document& doc = recordings().doc(shape);
    Document& back = recordings().back(shape);
    AlbumTexts texts;

    const bool adding = (how & 4) != 0;
    if (adding) {
        // how = 0x0C sets adding and picks (0x0C >> 3) % 8 = 1, a start moved to 300 ms.
        for (const auto& [second, ms] : kBefore[(how >> 3) % kBefore.size()]) {
            // Skips seconds past the recording's end, as on the 30-second tiny.wav.
            if (second > lastListed(doc))
                continue;
            // Second 0 takes no break, only an offset that moves the first track's start.
            if (second > 0)
                setBreakAt(doc, second, true);
            setOffsetAt(doc, second, ms);
        }
        rebuildTrackTable(doc);
        // Some sets leave an empty track on short or slow recordings; those fall back to no cuts
        // at all.
        if (!makeCutPlan(doc).ok()) {
            // Not cuts a user could have made a plan of: start from none.
            clearBreakPoints(doc);
            setOffsetAt(doc, 0, 0);
            rebuildTrackTable(doc);
        }
        // Texts of two earlier tracks for addImport to keep or shift.
        texts.tracks = {{"Before one", ""}, {"Before two", "B"}};
    }

    const std::vector<int64_t> before = cutsOf(doc);
    const BreakPointImport imported = importBreakPoints(text, doc);
    if (imported.ok()) {
        checkAccepted(imported, doc, text);
        if (adding) {
            const ImportAdded added = addImport(doc, imported, texts);
            rebuildTrackTable(doc);
            if (added.ok()) {
                const std::vector<int64_t> now = cutsOf(doc);
                // From 1: every earlier break point must survive the addition; the first track's
                // start is not checked.
                for (size_t i = 1; i < before.size(); ++i)
                    check(std::find(now.begin(), now.end(), before[i]) != now.end(), "an added import lost a cut",
                          text);
                checkPlan(doc, "an added import", text);
            } else {
                // A refused addition must leave the cuts exactly as they were.
                check(cutsOf(doc) == before, "a refused addition changed the cuts", text);
            }
        } else {
            applyImport(doc, imported);
            rebuildTrackTable(doc);
            texts = imported.albumTexts();
            checkPlan(doc, "an import", text);
            // The same file added to the cuts it made adds nothing.
            AlbumTexts again = texts;
            const std::vector<int64_t> cuts = cutsOf(doc);
            const ImportAdded added = addImport(doc, imported, again);
            rebuildTrackTable(doc);
            // Every time in the import already lies on a cut, so nothing may be added.
            check(added.ok() && added.added == 0, "adding a file to its own cuts: " + added.refusal, text);
            check(cutsOf(doc) == cuts, "adding a file to its own cuts moved them", text);
        }
        // Only a recording whose cuts make a plan is exported and read back.
        if (makeCutPlan(doc).ok())
            checkRoundTrip(doc, back, texts, text);
    } else {
        check(imported.times.empty(), "a refused import holds times", text);
    }

    // Titles pasted from a track list become the tracks' texts.
    const std::vector<std::string> titles = titlesFromTrackList(trackList);
    // Titles may be fewer than tracks, but none may be empty.
    for (const std::string& t : titles)
        check(!t.empty(), "an empty title from a track list", trackList);
    // And their lengths, for the finder: one a title, each a time that is one.
    const std::vector<std::optional<double>> lengths = durationsFromTrackList(trackList);
    check(lengths.size() == titles.size(), "a track list gives other counts of titles and lengths", trackList);
    for (const std::optional<double>& d : lengths)
        check(!d || (std::isfinite(*d) && *d >= 0), "a track list's length that is no time", trackList);
    // The same text as sleeve lengths typed on a command line.
    const SleeveLengths typed = sleeveLengthsFromText(trackList);
    // Exactly one of the two holds: a refusal with no lengths, or lengths with no refusal.
    check(typed.ok() != typed.lengths.empty(), "sleeve lengths both refused and read", trackList);
    for (const double d : typed.lengths)
        check(std::isfinite(d) && d > 0, "a sleeve length that is no time above 0", trackList);
    // At most 200 titles become track texts; the list grows as needed.
    for (size_t k = 0; k < titles.size() && k < 200; ++k) {
        if (texts.tracks.size() <= k)
            texts.tracks.resize(k + 1);
        texts.tracks[k].title = titles[k];
    }

    // Names are made only for patterns that namePatternFault finds nothing wrong with.
    if (namePatternFault(pattern).empty()) {
        // Enough names for every track of the recording and every titled track, capped at 200 as
        // above.
        const int count = std::max(doc.trackCount, static_cast<int>(std::min<size_t>(texts.tracks.size(), 200)));
        for (const bool portable : {false, true}) {
            // Each pattern is tried both plain and portable, with bit 1 of `how` choosing ".flac"
            // over ".wav".
            const TrackNaming naming{std::string(pattern), (how & 2) != 0 ? ".flac" : ".wav", portable};
            checkNames(trackFileNames(count, texts, naming), count, naming, pattern);
        }
    }
}

} // namespace qs::fuzz
