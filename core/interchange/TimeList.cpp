/*
 * Takes each non-blank line's first word as a time and the rest, trimmed, as its track's title;
 * the first word that reads as no time stops reading with an error naming its line.
 */
#include "core/interchange/TimeList.h"

namespace qs {

TimesRead readTimeList(const std::vector<TextLine>& lines)
{
    TimesRead p;
    for (const TextLine& l : lines) {
        std::string_view rest = l.text;
        const std::string_view word = takeWord(rest);
        if (word.empty())
            continue;
        const auto t = clockTime(word);
        if (!t) {
            p.error = atLine(l.number, quoted(word) + " is not a time (h:mm:ss.sss, m:ss.sss or seconds)");
            return p;
        }
        p.entries.push_back({*t, l.number, {std::string(rest), {}}, std::string(word), {}, {}});
    }
    return p;
}

} // namespace qs
