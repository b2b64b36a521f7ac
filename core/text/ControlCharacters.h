#pragma once
// The control characters no text of ours passes on into a file name, a cue
// sheet, a label file or a terminal: the C0 controls (below 0x20), DEL, and
// the C1 controls U+0080..U+009F, which in UTF-8 are the two bytes C2 80 to
// C2 9F (U+009B is a terminal's CSI, as ESC [ is). Every writer replaces a
// control with one character of its own, whichever of them it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace qs {

// How many bytes the control character at s[i] takes: 1 for a C0 control or
// DEL, 2 for a C1 control in UTF-8, 0 when s[i] starts no control.
inline std::size_t controlLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F)
        return 1;
    if (c == 0xC2 && i + 1 < s.size()) {
        const auto next = static_cast<unsigned char>(s[i + 1]);
        if (next >= 0x80 && next <= 0x9F)
            return 2;
    }
    return 0;
}

// s with each control character as one `with`.
inline std::string withoutControls(std::string_view s, char with)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t n = controlLength(s, i); n > 0) {
            out += with;
            i += n;
        } else {
            out += s[i++];
        }
    }
    return out;
}

} // namespace qs
