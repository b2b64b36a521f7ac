#pragma once
// Every track's fixed file name: "Track", the index with at least two digits,
// one more "0", ".wav". The second track is Track010.wav.

#include "core/Texts.h"

#include <string>
#include <string_view>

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

} // namespace qs
