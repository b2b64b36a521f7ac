#include "core/text/TrackNaming.h"

#include "core/text/ControlCharacters.h"

#include <algorithm>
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

// What FAT, SMB shares and Windows refuse in a name, beyond '/' and the controls.
bool refusedWhenPortable(char c) { return std::string_view("\\:?*\"<>|").find(c) != std::string_view::npos; }

// '/' and every control character as '_'; with portable also what FAT refuses.
std::string replaced(std::string_view name, bool portable)
{
    std::string safe;
    safe.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t n = controlLength(name, i); n > 0) {
            safe += '_';
            i += n;
            continue;
        }
        const char c = name[i++];
        safe += c == '/' || (portable && refusedWhenPortable(c)) ? '_' : c;
    }
    return safe;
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

std::string_view withoutTrailing(std::string_view s, std::string_view these)
{
    while (!s.empty() && these.find(s.back()) != std::string_view::npos)
        s.remove_suffix(1);
    return s;
}

// The names Windows keeps for its devices, in any case and whatever follows
// them after a '.': CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM or LPT with
// one digit 0-9 or a superscript 1, 2 or 3 (which Windows reads as digits).
bool isDeviceName(std::string_view word)
{
    std::string upper;
    for (const char c : word)
        upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    for (const std::string_view d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == d)
            return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT"))
        return false;
    const std::string_view number = std::string_view(upper).substr(3);
    if (number.size() == 1)
        return number[0] >= '0' && number[0] <= '9';
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

std::string safeStem(std::string_view pattern, int k, bool portable)
{
    std::string stem = replaced(pattern, portable);
    cutToBytes(stem, kMaxNameStemBytes);
    // Windows drops the spaces and dots a name ends in: "Song. " would be
    // written as "Song", beside another track's "Song".
    if (portable)
        stem.resize(withoutTrailing(stem, " .").size());
    if (stem.empty())
        stem = untitled(k);
    if (stem.front() == '.')
        stem.front() = '_';
    if (portable) {
        // The device name is the part before the first '.', less its
        // trailing spaces: "nul .x" is NUL as much as "NUL" is.
        const std::size_t dot = std::min(stem.find('.'), stem.size());
        const std::size_t word = withoutTrailing(std::string_view(stem).substr(0, dot), " ").size();
        if (isDeviceName(std::string_view(stem).substr(0, word)))
            stem = stem.substr(0, word) + '_' + stem.substr(word);
    }
    return stem;
}

// A name as a file system that ignores case compares it: ASCII and the
// Latin-1 letters (U+00C0..U+00DE but U+00D7) folded to lower case.
std::string folded(std::string_view name)
{
    std::string f(name);
    for (std::size_t i = 0; i < f.size(); ++i) {
        const auto c = static_cast<unsigned char>(f[i]);
        if (c >= 'A' && c <= 'Z') {
            f[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < f.size()) {
            const auto next = static_cast<unsigned char>(f[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                f[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return f;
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
        // Where names travel, "Song" and "song" are one file.
        const auto key = [&naming](const std::string& name) { return naming.portable ? folded(name) : name; };
        std::string name = stem + naming.extension;
        for (int n = 2; taken.contains(key(name)); ++n)
            name = stem + " (" + std::to_string(n) + ")" + naming.extension;
        taken.insert(key(name));
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace qs
