/*
 * Turns the document's second table and track table into the four text cells of one grid row, with
 * matching heading rows.
 */
#include "core/document/RowTexts.h"

#include "core/text/TimeTexts.h"
#include "core/text/TrackNaming.h"

namespace qs {

GridRow secondRow(const Document& doc, int second)
{
    // Second must index an existing entry of secondTable.
    const SecondEntry& e = doc.secondTable[static_cast<size_t>(second)];
    // "X" marks a silent second, "B" one whose noBreak is 0.
    return {timeText(second), e.sound == 0 ? "X" : "", std::to_string(e.offsetMs), e.noBreak == 0 ? "B" : ""};
}

GridRow trackRow(const Document& doc, int k)
{
    const TrackSpan& span = doc.trackTable[static_cast<size_t>(k)];
    const auto startSecond = static_cast<int32_t>(span.start);
    const auto endSecond = static_cast<int32_t>(span.end);
    // Length is End minus Start, both cut to whole seconds first.
    return {trackFileName(k, ""), timeText(startSecond), timeText(endSecond), timeText(endSecond - startSecond)};
}

GridRow secondHeadings()
{
    return {"Position", "S", "Offset", "B"};
}

GridRow trackHeadings()
{
    return {"File Name", "Start", "End", "Length"};
}

} // namespace qs
