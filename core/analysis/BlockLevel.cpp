#include "core/analysis/BlockLevel.h"

#include "core/analysis/Analysis.h"

#include <algorithm>
#include <cmath>

namespace qs {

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
