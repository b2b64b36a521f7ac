#pragma once
// The level of one 10 ms block, measured without the block's own mean: a DC
// offset (a converter's, or a recorder's with a bad coupling capacitor) is
// no sound, yet squared it would lift every quiet stretch of the recording,
// silence included, far over its real noise floor. Taking each block's mean
// out is a high-pass below the audio band (a block of 10 ms holds a whole
// period of 100 Hz), and leaves digital silence at exactly kSilenceDb.

#include <cstdint>

namespace qs {

// Adds each channel's sum of samples (on the -1..1 scale) over a run of
// interleaved float frames to sums[channel]. 16-bit runs are summed exactly
// beside their squares, in the analysis pass's own kernels.
void addSampleSums(const float* samples, int64_t frames, int channels, double* sums);

// The RMS level in dBFS of the loudest channel of a block of `frames`
// frames, from each channel's sum of samples and sum of their squares (on
// the -1..1 scale); kSilenceDb for silence, a constant offset included.
float blockLevelDb(const double* sums, const double* squares, int channels, int frames);

} // namespace qs
