#include "core/text/TrackNaming.h"

#include <array>
#include <cctype>
#include <unordered_set>

namespace qs {

namespace {

std::string trackNumber(int k)
{
    std::string n = digitText(k + 1);
    return n.size() < 2 ? "0" + n : n;
}

std::string untitled(int k) { return "Track " + trackNumber(k); }

std::string expand(std::string_view pattern, int k, const AlbumTexts& texts)
{
    const TrackText& track = texts.track(static_cast<std::size_t>(k));
    std::string name;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            name += pattern[i];
            continue;
        }
        switch (pattern[++i]) {
        case 'n': name += trackNumber(k); break;
        case 't': name += track.title.empty() ? untitled(k) : track.title; break;
        case 'p': name += track.performer.empty() ? texts.albumArtist : track.performer; break;
        case 'a': name += texts.album; break;
        case '%': name += '%'; break;
        default: // not a field: kept as written
            name += '%';
            name += pattern[i];
            break;
        }
    }
    return name;
}

bool refused(unsigned char c, bool portable)
{
    if (c < 0x20 || c == 0x7F || c == '/')
        return true;
    if (!portable)
        return false;
    for (const char r : std::string_view("\\:?*\"<>|"))
        if (c == static_cast<unsigned char>(r))
            return true;
    return false;
}

// At most max bytes, never ending inside a UTF-8 sequence.
void cutToBytes(std::string& s, std::size_t max)
{
    if (s.size() <= max)
        return;
    std::size_t end = max;
    // Back off continuation bytes (10xxxxxx) to the lead byte of the cut
    // character, which goes too.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        --end;
    s.resize(end);
}

bool isDeviceName(std::string_view stem)
{
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    std::string upper;
    for (const char c : stem)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string_view d : kPlain)
        if (upper == d)
            return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

std::string safeStem(std::string stem, int k, bool portable)
{
    for (char& c : stem)
        if (refused(static_cast<unsigned char>(c), portable))
            c = '_';
    cutToBytes(stem, kMaxNameStemBytes);
    if (stem.empty())
        stem = untitled(k);
    if (stem.front() == '.')
        stem.front() = '_';
    if (portable) {
        const std::size_t dot = stem.find('.');
        if (isDeviceName(std::string_view(stem).substr(0, dot))) {
            // Built anew rather than insert()ed: GCC 12 at -O3 warns wrongly about insert.
            const std::size_t at = dot == std::string::npos ? stem.size() : dot;
            stem = stem.substr(0, at) + '_' + stem.substr(at);
        }
    }
    return stem;
}

} // namespace

std::string namePatternFault(std::string_view pattern)
{
    if (pattern.empty())
        return "a name pattern cannot be empty";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        if (i + 1 >= pattern.size())
            return "a name pattern cannot end in a lone %";
        const char field = pattern[++i];
        if (std::string_view("ntpa%").find(field) == std::string_view::npos)
            return std::string("%") + field + " is not a field of a name pattern (use %n, %t, %p, %a or %%)";
    }
    return {};
}

std::vector<std::string> trackFileNames(int trackCount, const AlbumTexts& texts, const TrackNaming& naming)
{
    std::vector<std::string> names;
    if (trackCount <= 0)
        return names;
    names.reserve(static_cast<std::size_t>(trackCount));
    std::unordered_set<std::string> taken;
    for (int k = 0; k < trackCount; ++k) {
        std::string stem;
        if (naming.pattern.empty()) {
            stem = trackFileName(k, "");
            stem.resize(stem.size() - 4); // less ".wav"
        } else {
            stem = safeStem(expand(naming.pattern, k, texts), k, naming.portable);
        }
        std::string name = stem + naming.extension;
        for (int n = 2; taken.contains(name); ++n)
            name = stem + " (" + std::to_string(n) + ")" + naming.extension;
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace qs
