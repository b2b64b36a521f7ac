#include "core/analysis/BlockLevel.h"

#include "core/analysis/Analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qs {

void addSampleSums(const uint8_t* int16Samples, int64_t frames, int channels, double* sums)
{
    // Stereo, the common case, in one loop the compiler vectorises.
    if (channels == 2) {
        int64_t left = 0, right = 0;
        for (int64_t k = 0; k < frames; ++k) {
            int16_t v[2];
            std::memcpy(v, int16Samples + 4 * k, 4);
            left += v[0];
            right += v[1];
        }
        sums[0] += static_cast<double>(left) * (1.0 / 32768.0);
        sums[1] += static_cast<double>(right) * (1.0 / 32768.0);
        return;
    }
    for (int c = 0; c < channels; ++c) {
        int64_t sum = 0;
        for (int64_t k = 0; k < frames; ++k) {
            int16_t v;
            std::memcpy(&v, int16Samples + 2 * (k * channels + c), 2);
            sum += v;
        }
        sums[c] += static_cast<double>(sum) * (1.0 / 32768.0);
    }
}

void addSampleSums(const float* samples, int64_t frames, int channels, double* sums)
{
    for (int c = 0; c < channels; ++c) {
        double sum = 0.0;
        for (int64_t k = 0; k < frames; ++k)
            sum += samples[k * channels + c];
        sums[c] += sum;
    }
}

float blockLevelDb(const double* sums, const double* squares, int channels, int frames)
{
    if (frames <= 0)
        return static_cast<float>(kSilenceDb);
    double loudest = 0.0;
    for (int c = 0; c < channels; ++c) {
        const double mean = sums[c] / frames;
        // The variance; rounding may leave it a hair under zero for a constant.
        loudest = std::max(loudest, squares[c] / frames - mean * mean);
    }
    if (!(loudest > 1e-12)) // -120 dB and digital silence alike
        return static_cast<float>(kSilenceDb);
    return static_cast<float>(std::max(kSilenceDb, 10.0 * std::log10(loudest)));
}

} // namespace qs
