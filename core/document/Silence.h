#pragma once
// The per-second silence pass of every load: which listed seconds are silent
// against the zero level. Pure: it reads the stream and writes the document.

#include "core/document/Document.h"
#include "core/wave/ByteStream.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qs {

// True when any channel of the frame reaches zeroLevel, each channel put on the
// 16-bit scale (exactly, in integers, for widths above 16 bits).
bool frameIsSound(const WaveInfo& info, const uint8_t* frame, int32_t zeroLevel);

// Listed seconds are 0..lastListedSecond(duration).
int32_t lastListedSecond(double duration);

// Called around the probes of each second from 1 on: a front end pumps its
// messages before and moves its progress after.
struct SecondsObserver {
    std::function<void(int32_t second)> before;
    std::function<void(int32_t second)> after;
};

// Judges seconds 0..lastSecond against zeroLevel, from the audio that info
// and dataStart describe: sound[s] is 1 for sound, 0 for silent. A probe
// outside the audio reads as silence. Stops, and returns false, as soon as a
// read fails (stream.failed()) or comes up short within the audio (the file
// shrank since its header was walked; stream.failed() stays false): missing
// bytes are never taken for silence.
bool measureSeconds(const WaveInfo& info, int64_t dataStart, int32_t zeroLevel, ByteStream& stream,
                    int32_t lastSecond, std::vector<int32_t>& sound, const SecondsObserver& observer = {});

} // namespace qs
