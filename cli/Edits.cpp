/*
 * Turns --break and --offset into an Edits record, then applies that record to a loaded document.
 * takeEditOption checks each value only by its shape and against earlier values of the same
 * option. Whether a second is listed is known only once the file is loaded. applyEdits checks
 * that, ending at the first unlisted second and collecting refused break points without stopping.
 */
#include "cli/Edits.h"

#include "cli/CliLoad.h"

#include <algorithm>
#include <climits>

namespace qs::cli {

bool isEditOption(const std::string& option)
{
    return option == "--break" || option == "--offset";
}

std::optional<std::string> takeEditOption(const std::vector<std::string>& in, size_t& i, Edits& edits)
{
    const std::string& option = in[i];
    // The option is the last argument, so no value follows it.
    if (i + 1 >= in.size())
        return option + " needs a value";
    // Advancing i here leaves it on the value, so the caller's loop steps past it.
    const std::string& value = in[++i];
    if (option == "--break") {
        const auto second = parseInt(value, 0, INT_MAX);
        if (!second)
            return "--break takes a whole second";
        if (*second == 0)
            return "no break can be set on second 0: the first track starts there";
        // Compares parsed seconds, so "--break 90 --break 90" is refused at the second one.
        if (std::find(edits.breaks.begin(), edits.breaks.end(), *second) != edits.breaks.end())
            return "--break " + value + " is given twice";
        edits.breaks.push_back(*second);
        return std::nullopt;
    }
    const size_t eq = value.find('=');
    const auto second = eq == std::string::npos ? std::nullopt : parseInt(value.substr(0, eq), 0, INT_MAX);
    if (!second)
        return "--offset takes S=MS, a whole second and milliseconds";
    const auto ms = parseInt(value.substr(eq + 1), kMinOffsetMs, kMaxOffsetMs);
    if (!ms)
        return "the offset of --offset " + value + " is not a whole number from -500 to 500";
    // One offset a second: a second one would silently win.
    for (const auto& given : edits.offsets)
        if (given.first == *second)
            return "--offset " + std::to_string(*second) + " is given twice";
    edits.offsets.emplace_back(*second, *ms);
    return std::nullopt;
}

std::string notListed(const Document& doc, int second)
{
    return "second " + std::to_string(second) + " is not listed: the file lists seconds 0 to " +
           std::to_string(lastListed(doc));
}

EditsResult applyEdits(Document& doc, const Edits& edits)
{
    EditsResult result;
    // Every offset is set before any break point, whatever order the options came in. A failure
    // returns at once, and the edits already made stay on doc.
    for (const auto& [second, ms] : edits.offsets) {
        if (!setOffsetAt(doc, second, ms)) {
            result.usage = notListed(doc, second);
            return result;
        }
    }
    for (const int second : edits.breaks) {
        const BreakEdit edit = setBreakAt(doc, second, true);
        if (edit == BreakEdit::NotListed) {
            result.usage = notListed(doc, second);
            return result;
        }
        // A null text means the break point was taken. A refused one is recorded and the loop goes
        // on.
        if (const char* refusal = breakRefusalText(edit))
            result.refusals.push_back(refusal);
    }
    return result;
}

} // namespace qs::cli
