#include "core/interchange/BreakPointImport.h"

#include "core/document/CutPlan.h"
#include "core/interchange/CueSheet.h"
#include "core/interchange/InterchangeText.h"
#include "core/interchange/LabelFile.h"
#include "core/interchange/TimeList.h"
#include "core/text/Paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace qs {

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
    const std::vector<TextLine> lines = linesOf(text);
    BreakPointImport result;
    TimesRead parsed;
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
    if (parsed.entries.empty()) {
        result.error = std::string("the ") + formatName(result.format) + " holds no times";
        return result;
    }

    const int last = lastListed(doc);
    // Nothing at or past the end of the audio is a cut; refused below, such a
    // time is never placed, so no number of seconds a file can write reaches
    // the int arithmetic of the seconds.
    const double end = doc.waveInfo.duration;
    // The end as a refusal names it: milliseconds cut, never rounded up past
    // the audio.
    const std::string endText = minutesMsText(static_cast<int64_t>(std::floor(std::max(end, 0.0) * 1000.0)));
    const auto inside = [end](const TimeRead& e) { return e.time < end; };
    const int rate = std::max(doc.waveInfo.samplesPerSec, 1);
    const int64_t frames = wholeFrameBytes(doc.waveInfo) / std::max(doc.waveInfo.blockAlign, 1);
    const auto frameOf = [rate](BreakAt a) { return cutFrame(a.second, a.offsetMs, rate); };
    // A cut's exact time beside its INDEX is taken when it is the cut that
    // INDEX was written from: its frame rounds to the INDEX's CD frame, as
    // cueTime rounds. Otherwise the INDEX was moved since (another program
    // edited the sheet), and the INDEX is the cut. A time half a second past
    // a second may have been written from either second's break (+500 on
    // the one, -500 on the next), whose frames differ by one where half the
    // rate is no whole number: either one's frame vouches for it.
    for (TimeRead& e : parsed.entries) {
        if (!e.exact || *e.exact >= end)
            continue;
        const BreakAt at = cutToBreak(*e.exact);
        const int64_t index = std::llround(e.time * kCueFramesPerSecond);
        bool written = cueFrameOf(frameOf(at), rate) == index;
        if (!written && (at.offsetMs == 500 || at.offsetMs == -500)) {
            const BreakAt other{at.offsetMs > 0 ? at.second + 1 : at.second - 1, -at.offsetMs};
            written = cueFrameOf(frameOf(other), rate) == index;
        }
        if (written) {
            e.time = *e.exact;
            e.written = e.exactWritten;
        }
    }
    const std::vector<TimeRead>& entries = parsed.entries;
    // Half a second after one second is half a second before the next, and
    // cutToBreak takes the later. Where that second cannot take the cut (it
    // is past the last, or the next time needs it), the second before takes
    // it at +500 ms: the same cut. Placed from the end, so each time leaves
    // the time before it as much room as it can.
    std::vector<BreakAt> at(entries.size());
    int right = last + 1; // the second the time after takes
    for (size_t i = entries.size(); i-- > 0;) {
        if (!inside(entries[i])) {
            at[i] = {last + 1, 0};
            continue;
        }
        at[i] = cutToBreak(entries[i].time);
        // Half a second in, the first time is where the first track starts,
        // as a label file of a start moved by +500 ms says it: not a break
        // on second 1 with a track before it.
        if (i == 0 && at[i].second == 1 && at[i].offsetMs == kMinOffsetMs)
            at[i] = {0, kMaxOffsetMs};
        if (at[i].second >= right && at[i].offsetMs <= kMinOffsetMs + slackMs && at[i].second - 1 > 0 &&
            at[i].second - 1 < right)
            at[i] = {at[i].second - 1, kMaxOffsetMs};
        right = at[i].second;
    }

    int breaks = 0;
    std::vector<ImportedTime> times;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TimeRead& e = entries[i];
        const TimeRead* before = i > 0 ? &entries[i - 1] : nullptr;
        if (before != nullptr && e.time <= before->time) {
            result.error = atLine(e.line, secondsText(e.time) + " does not come after " + secondsText(before->time) +
                                              " (line " + std::to_string(before->line) + "): the times must rise");
            return result;
        }
        if (!inside(e)) {
            result.error = atLine(e.line, e.written + " lies beyond the recording's end (" + endText + ")");
            return result;
        }
        if (at[i].second > last) {
            // Inside the audio, after the last listed second's latest cut.
            result.error = atLine(e.line, e.written + " lies past the last cut a break point can make (" +
                                              secondsText(last + kMaxOffsetMs / 1000.0) + ", second " +
                                              std::to_string(last) + " +" + std::to_string(kMaxOffsetMs) + " ms)");
            return result;
        }
        if (before != nullptr && at[i].second <= times.back().at.second) {
            result.error = atLine(e.line, secondsText(e.time) + " falls on second " + std::to_string(at[i].second) +
                                              ", as " + secondsText(before->time) + " (line " +
                                              std::to_string(before->line) + ") does: a second carries one break point");
            return result;
        }
        // Two times a millisecond's rounding apart can land on one cut, and a
        // time just before the end on the end itself: either leaves a track
        // with nothing in it, which no split can write.
        const int64_t cut = int64_t{at[i].second} * 1000 + at[i].offsetMs;
        if (before != nullptr && cut <= int64_t{times.back().at.second} * 1000 + times.back().at.offsetMs) {
            result.error = atLine(e.line, e.written + " cuts at " + secondsText(cut / 1000.0) + ", as " +
                                              before->written + " (line " + std::to_string(before->line) +
                                              ") does: the track between them would be empty");
            return result;
        }
        if (frameOf(at[i]) >= frames) {
            result.error = atLine(e.line, e.written + " cuts at " + secondsText(cut / 1000.0) +
                                              ", at the recording's end (" + endText +
                                              "): the track after it would be empty");
            return result;
        }
        if (at[i].second > 0 && ++breaks > kMaxBreaks) {
            result.error = atLine(e.line, "more than " + std::to_string(kMaxBreaks) +
                                              " break points, more than a recording can have");
            return result;
        }
        times.push_back({e.time, e.line, at[i], e.text});
    }
    result.times = std::move(times);
    result.album = std::move(parsed.album);
    result.albumArtist = std::move(parsed.albumArtist);
    result.date = std::move(parsed.date);
    result.genre = std::move(parsed.genre);
    result.cueFile = std::move(parsed.file);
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
        // A cut half a second from a second may be carried by either second,
        // and one on second 1 by the first track's start.
        const int ms = t.at.second * 1000 + t.at.offsetMs;
        for (int s = std::max(t.at.second - 1, 0); s <= std::min(t.at.second + 1, last); ++s)
            if ((s == 0 || hasBreakAt(doc, s)) && std::abs(cutPointMs(doc, s) - ms) <= slack)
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
    const int startBefore = offsetOf(doc, 0);
    std::vector<std::pair<int, int>> set; // the seconds given a break point, and the offsets they had
    for (size_t i = 0; i < imported.times.size(); ++i) {
        const ImportedTime& t = imported.times[i];
        const int second = carriedBy[i] >= 0 ? carriedBy[i] : t.at.second;
        if (!t.text.empty())
            textAt[second] = t.text;
        if (carriedBy[i] >= 0)
            continue;
        if (t.at.second > 0) {
            set.emplace_back(t.at.second, offsetOf(doc, t.at.second));
            setBreakAt(doc, t.at.second, true);
        }
        setOffsetAt(doc, t.at.second, t.at.offsetMs);
    }
    // A new cut a millisecond from one the recording has, or a start moved
    // onto the first break point, leaves a track empty: taken back whole.
    if (const CutPlan plan = makeCutPlan(doc); !plan.ok()) {
        for (const auto& [second, offset] : set) {
            setBreakAt(doc, second, false);
            setOffsetAt(doc, second, offset);
        }
        setOffsetAt(doc, 0, startBefore);
        result.refusal = plan.refusal;
        return result;
    }
    result.added = static_cast<int>(set.size());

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
    takeAlbumFields(texts, imported.albumTexts());
    return result;
}

} // namespace qs
