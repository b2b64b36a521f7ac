#include "core/interchange/TimeList.h"

namespace qs {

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
