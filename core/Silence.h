#pragma once
// The per-second silence pass of every load.

#include "core/ByteStream.h"
#include "core/Session.h"

#include <cstdint>
#include <vector>

namespace qs {

// The state of one pass of probes over a stream.
struct Probe {
    Probe(Document& d, ByteStream& s);
    Document& doc;
    ByteStream& stream;
    std::vector<uint8_t> frame; // one sample frame, blockAlign bytes
};

// The signed 16-bit value of two bytes, low byte first.
int32_t decodeSample16(uint8_t low, uint8_t high);

// True when any channel of the frame reaches zeroLevel, each channel put on the
// 16-bit scale (exactly, in integers, for widths above 16 bits).
bool frameIsSound(const WaveInfo& info, const uint8_t* frame, int32_t zeroLevel);

// Reads the frame at t seconds into probe.frame. A frame that does not lie
// wholly within the audio is not read; returns false then.
bool readSampleFrame(Probe& probe, double t);
// 1 = the frame at t is sound, 0 = silent.
int probeInstant(Probe& probe, double t);
// 1 = sound, 0 = silent, by majority of the probes a millisecond apart around t.
int probeWindow(Probe& probe, double t);

// Judges every listed second, computes duration, resets breaks and offsets
// unless the load keeps them, and fills the seconds grid.
void scanSilence(Session& s, ByteStream& stream);
void clearSecondGrid(Session& s);
// Zero-level slider moved: Label2 and zeroLevel follow; nothing is measured.
void TrackBar1Change(Session& s);

// Listed seconds are 0..lastListedSecond(duration).
int32_t lastListedSecond(double duration);

} // namespace qs
