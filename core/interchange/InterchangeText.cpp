#include "core/interchange/InterchangeText.h"

#include "core/text/ControlCharacters.h"

#include <algorithm>
#include <cstdio>

namespace qs {

std::string twoDigits(int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}
std::vector<TextLine> linesOf(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<TextLine> lines;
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

std::string quoted(std::string_view text)
{
    std::string q = "'" + withoutControls(text.substr(0, 40), '?');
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

} // namespace qs
