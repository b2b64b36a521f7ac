#include "core/document/BreakPoints.h"

#include "core/text/MessageTexts.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace qs {

int32_t lastListed(const Document& doc)
{
    return doc.secondRowCount - 2;
}

bool isListed(const Document& doc, int second)
{
    return second >= 0 && second <= lastListed(doc);
}

bool hasBreakAt(const Document& doc, int second)
{
    return isListed(doc, second) && doc.secondTable[static_cast<size_t>(second)].noBreak == 0;
}

namespace {

// The break list holds 0, the breaks in order, then the duration; track k
// spans entries k and k + 1. A break at second enters (or leaves) the list
// at its place; the tracks from the one before it on change.
void keepTracksWith(Document& doc, int second, bool on)
{
    auto& list = doc.breakList;
    const auto breaks = list.begin() + 1;
    // breakCount is already the new count.
    const int before = on ? doc.breakCount - 1 : doc.breakCount + 1;
    const auto at = std::lower_bound(breaks, breaks + before, static_cast<double>(second));
    const auto index = static_cast<int>(at - list.begin());
    if (on) {
        std::copy_backward(at, breaks + before, breaks + before + 1);
        *at = second;
    } else {
        std::copy(at + 1, breaks + before, at);
    }
    list[static_cast<size_t>(doc.breakCount + 1)] = doc.waveInfo.duration;
    doc.trackCount = doc.breakCount + 1;
    for (int k = std::max(index - 1, 0); k < doc.trackCount; ++k)
        doc.trackTable[static_cast<size_t>(k)] = {list[static_cast<size_t>(k)], list[static_cast<size_t>(k + 1)]};
}

} // namespace

BreakEdit setBreakAt(Document& doc, int second, bool on)
{
    if (!isListed(doc, second))
        return BreakEdit::NotListed;
    // Every recording already starts its first track on second 0; a break there
    // would count a track the break list cannot hold.
    if (second == 0)
        return BreakEdit::FirstSecond;
    SecondEntry& entry = doc.secondTable[static_cast<size_t>(second)];
    if ((entry.noBreak == 0) == on)
        return BreakEdit::Unchanged;
    if (on) {
        if (doc.breakCount >= kMaxBreaks)
            return BreakEdit::TooMany;
        entry.noBreak = 0;
        ++doc.breakCount;
        keepTracksWith(doc, second, true);
        return BreakEdit::Set;
    }
    entry.noBreak = 1;
    --doc.breakCount;
    keepTracksWith(doc, second, false);
    return BreakEdit::Removed;
}

BreakEdit toggleBreakAt(Document& doc, int second)
{
    return setBreakAt(doc, second, !hasBreakAt(doc, second));
}

const char* breakRefusalText(BreakEdit result)
{
    switch (result) {
    case BreakEdit::FirstSecond: return msg::kBreakOnFirstSecond;
    case BreakEdit::TooMany: return msg::kTooManyBreaks;
    default: return nullptr;
    }
}

bool setOffsetAt(Document& doc, int second, int ms)
{
    if (!isListed(doc, second))
        return false;
    doc.secondTable[static_cast<size_t>(second)].offsetMs = std::clamp(ms, kMinOffsetMs, kMaxOffsetMs);
    return true;
}

int offsetOf(const Document& doc, int second)
{
    return second >= 0 && second < kSecondCapacity ? doc.secondTable[static_cast<size_t>(second)].offsetMs : 0;
}

int applyCuts(Document& doc, const std::vector<double>& times, bool replace)
{
    if (replace)
        clearBreakPoints(doc);
    int applied = 0;
    int previous = -1;
    for (const double t : times) {
        const BreakAt b = cutToBreak(t);
        if (b.second <= 0 || !isListed(doc, b.second))
            continue;
        const BreakEdit edit = setBreakAt(doc, b.second, true);
        if (edit != BreakEdit::Set && edit != BreakEdit::Unchanged)
            continue; // the break list is full
        setOffsetAt(doc, b.second, b.offsetMs);
        applied += b.second != previous ? 1 : 0;
        previous = b.second;
    }
    return applied;
}

std::vector<SecondMark> secondMarks(const Document& doc)
{
    std::vector<SecondMark> marks;
    const int last = lastListed(doc);
    for (int second = 0; second <= last; ++second) {
        const SecondEntry& entry = doc.secondTable[static_cast<size_t>(second)];
        const bool breakPoint = second > 0 && entry.noBreak == 0;
        if (breakPoint || entry.offsetMs != 0)
            marks.push_back({second, entry.offsetMs, breakPoint});
    }
    return marks;
}

void restoreMarks(Document& doc, const std::vector<SecondMark>& marks)
{
    // All at once, then the derived forms once, as clearBreakPoints does.
    const int last = lastListed(doc);
    for (int second = 0; second <= last; ++second) {
        SecondEntry& entry = doc.secondTable[static_cast<size_t>(second)];
        entry.noBreak = 1;
        entry.offsetMs = 0;
    }
    int breaks = 0;
    for (const SecondMark& m : marks) {
        if (m.second < 0 || m.second > last)
            continue;
        SecondEntry& entry = doc.secondTable[static_cast<size_t>(m.second)];
        entry.offsetMs = m.offsetMs;
        if (m.breakPoint && m.second > 0 && entry.noBreak != 0 && breaks < kMaxBreaks) {
            entry.noBreak = 0;
            ++breaks;
        }
    }
    doc.breakCount = breaks;
    rebuildTrackTable(doc);
}

void rebuildTrackTable(Document& doc)
{
    int entries = 0;
    doc.breakList[static_cast<size_t>(entries++)] = 0.0;
    const int32_t n = lastListed(doc);
    for (int32_t i = 1; i <= n && entries <= kMaxBreaks; ++i)
        if (doc.secondTable[static_cast<size_t>(i)].noBreak == 0)
            doc.breakList[static_cast<size_t>(entries++)] = i;
    doc.breakList[static_cast<size_t>(entries)] = doc.waveInfo.duration;
    // The load and the edits keep breakCount equal to the breaks on listed
    // seconds, so this is breakCount + 1; the list itself is what bounds it.
    assert(entries == doc.breakCount + 1);
    doc.trackCount = entries;
    for (int k = 0; k < doc.trackCount; ++k)
        doc.trackTable[static_cast<size_t>(k)] = {doc.breakList[static_cast<size_t>(k)],
                                                  doc.breakList[static_cast<size_t>(k + 1)]};
}

int secondsSincePreviousBreak(const Document& doc, int a)
{
    int previous = 0;
    for (int i = 0; i <= doc.breakCount; ++i) {
        if (doc.breakList[static_cast<size_t>(i)] > a)
            break;
        previous = i;
    }
    return a - static_cast<int>(doc.breakList[static_cast<size_t>(previous)]);
}

int nextBreakSecond(const Document& doc, int s)
{
    for (int i = 0; i <= doc.breakCount; ++i)
        if (doc.breakList[static_cast<size_t>(i)] > s)
            return static_cast<int>(doc.breakList[static_cast<size_t>(i)]);
    // After the last break: the last whole second, never a row before second 0.
    const int last = static_cast<int>(doc.waveInfo.duration) - 1;
    return last < 0 ? 0 : last;
}

int previousBreakSecond(const Document& doc, int s)
{
    for (int i = 0; i <= doc.breakCount; ++i)
        if (doc.breakList[static_cast<size_t>(i)] >= s)
            return i == 0 ? 0 : static_cast<int>(doc.breakList[static_cast<size_t>(i - 1)]);
    return static_cast<int>(doc.breakList[static_cast<size_t>(doc.breakCount)]);
}

BreakAt cutToBreak(double t)
{
    // A time no recording reaches saturates rather than wrapping the int: the
    // callers refuse it as past the last second.
    const double held = std::clamp(t, -1.0e9, 1.0e9);
    BreakAt b;
    b.second = static_cast<int>(std::lround(held));
    b.offsetMs = std::clamp(static_cast<int>(std::lround((held - b.second) * 1000.0)), -500, 500);
    return b;
}

void clearBreakPoints(Document& doc)
{
    // All at once, then the views once: one at a time would move the rest
    // of the list for every break taken away.
    for (int s = 1; s <= lastListed(doc); ++s)
        if (hasBreakAt(doc, s)) {
            doc.secondTable[static_cast<size_t>(s)].noBreak = 1;
            --doc.breakCount;
            setOffsetAt(doc, s, 0);
        }
    rebuildTrackTable(doc);
}

} // namespace qs
