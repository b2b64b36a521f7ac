/*
 * Derived views of a WaveInfo: whole-frame audio bytes, the sample encoding, and seconds of audio.
 */
#include "core/wave/WaveInfo.h"

namespace qs {

int64_t wholeFrameBytes(const WaveInfo& info)
{
    if (info.blockAlign <= 0)
        return 0;
    // For example, 1003 bytes at blockAlign 4 give 1000.
    return info.audioBytes - info.audioBytes % info.blockAlign;
}

int32_t effectiveFormatTag(const WaveInfo& info)
{
    return info.formatTag == kFormatExtensible ? info.subFormatTag : info.formatTag;
}

double durationOf(const WaveInfo& info)
{
    return static_cast<double>(info.audioBytes) / info.blockAlign / info.samplesPerSec;
}

} // namespace qs
