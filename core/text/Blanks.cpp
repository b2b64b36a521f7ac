/*
 * Finds one blank at either end: a space or tab of one byte, or the two-byte no-break space.
 * trimmed removes these one at a time from each end until none is left, so mixed runs go too.
 */
#include "core/text/Blanks.h"

namespace qs {

namespace {
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
} // namespace

size_t blankAtStart(std::string_view s)
{
    if (s.starts_with(' ') || s.starts_with('\t'))
        return 1;
    return s.starts_with(kNoBreakSpace) ? kNoBreakSpace.size() : 0;
}

size_t blankAtEnd(std::string_view s)
{
    if (s.ends_with(' ') || s.ends_with('\t'))
        return 1;
    return s.ends_with(kNoBreakSpace) ? kNoBreakSpace.size() : 0;
}

std::string_view trimmed(std::string_view s)
{
    while (const size_t n = blankAtStart(s))
        s.remove_prefix(n);
    while (const size_t n = blankAtEnd(s))
        s.remove_suffix(n);
    return s;
}

} // namespace qs
