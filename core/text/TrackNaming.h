#pragma once
// Every track's file name. Without a pattern, the fixed name: "Track", the
// index with at least two digits, one more "0", ".wav"; the second track is
// Track010.wav. With a pattern, a name made of the track's texts.

#include "core/text/AlbumTexts.h"
#include "core/text/TimeTexts.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs {

// The prefix (a folder ending in "/", or empty) is put in front unchanged.
inline std::string trackFileName(int k, std::string_view folderPrefix)
{
    std::string name(folderPrefix);
    name += "Track";
    if (k < 10)
        name += '0';
    name += digitText(k);
    name += "0.wav";
    return name;
}

// How the tracks of one generation are named.
//
// A pattern is text with fields:
//   %n  the track number from 1, at least two digits ("01", ..., "99", "100")
//   %t  the track's title, "Track nn" (the number as %n) when it has none
//   %p  the track's performer, else the album artist, else nothing
//   %a  the album, or nothing
//   %%  a percent sign
// The extension follows the expanded pattern. The name is then made safe
// for a folder of its own:
//   - '/' and each control character (ControlCharacters.h: C0, DEL and the
//     C1 controls U+0080..U+009F) become one '_';
//   - with `portable`, for FAT, SMB shares and Windows: also \ : ? * " < > |
//     become '_'; the spaces and dots the name ends in (before the
//     extension) are dropped, as Windows would drop them; a name whose part
//     before its first '.', less trailing spaces, is a device name of Windows
//     (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0..COM9, LPT0..LPT9 and COM or
//     LPT with a superscript 1, 2 or 3, in any case) gets a '_' after it;
//   - a name that would start with '.' (hidden, and the start of "." and
//     "..", and of the generation's own hidden files) starts with '_';
//   - a name with nothing left before the extension is "Track nn";
//   - a name is cut to at most kMaxNameStemBytes before the extension, at a
//     whole UTF-8 character;
//   - a name another track already has gets " (2)", " (3)", ... before the
//     extension, the first number that is free. The same name is the same
//     bytes (case counts), or with `portable` the same letters in either case
//     (ASCII and Latin-1), as FAT and SMB compare them.
// Bytes above 0x7F are kept as they are: texts are UTF-8.
struct TrackNaming {
    std::string pattern; // empty: the fixed names, with this extension
    std::string extension = ".wav";
    bool portable = false;
};

// Room for " (9999)" and the longest extension within a file name of 255 bytes.
inline constexpr std::size_t kMaxNameStemBytes = 200;

// Why a pattern cannot name tracks: "%x is not a field of a name pattern (use
// %n, %t, %p, %a or %%)", "a name pattern cannot end in a lone %", "a name
// pattern cannot be empty". Empty when it can.
std::string namePatternFault(std::string_view pattern);

// The file names of trackCount tracks, in track order, from the texts (track
// k's from texts.track(k)). A pattern with a fault (namePatternFault) keeps
// the fault's characters as they are.
std::vector<std::string> trackFileNames(int trackCount, const AlbumTexts& texts, const TrackNaming& naming);

} // namespace qs
