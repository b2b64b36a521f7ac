#pragma once
// The blanks around a field of text a person typed, pasted or saved: spaces,
// tabs and the no-break space (U+00A0, in UTF-8 "\xC2\xA0"), which text copied
// from a web page or a word processor carries where a space was typed. At
// either end of a title, a time or a line they are never meant: every reader
// of such text trims the same set.

#include <cstddef>
#include <string_view>

namespace qs {

// The length of the blank s starts (ends) with; 0 for none.
size_t blankAtStart(std::string_view s);
size_t blankAtEnd(std::string_view s);

// s without the blanks at either end.
std::string_view trimmed(std::string_view s);

} // namespace qs
