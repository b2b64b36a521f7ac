/*
 * Text helpers the break point readers share: linesOf splits a file into numbered lines, takeWord
 * and sameWord take and compare a line's words, and twoDigits, quoted and atLine build the numbers
 * and quotes of a refusal.
 */
#include "core/interchange/InterchangeText.h"

#include "core/text/ControlCharacters.h"

#include <algorithm>
#include <cstdio>

namespace qs {

std::string twoDigits(int64_t value)
{
    char text[24];
    // %02lld only pads: 7 gives "07" and 123 stays "123"; 24 bytes hold any long long with its
    // sign.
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
        // A CR directly followed by LF is one line end, so CRLF text gains no empty line after
        // each line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        begin = i + 1;
    }
    // A last line without a line end is still kept, while a final line end adds no empty line.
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

} // namespace qs
