#pragma once
// One pass over every frame of the recording: what the track finder and the
// waveform need, computed once and kept with the loaded recording.
//
// - levels: per block of 10 ms (rate / 100 frames, the last block partial),
//   the RMS level in dBFS of the loudest channel, digital silence at -120.
// - peaks: per channel, the smallest and largest sample (full scale -1..1)
//   of every 256 frames and of every 65536 frames.
//
// The pass reads the file in large sequential pieces, so it can run on a
// worker thread: it reports progress and asks whether to stop between
// pieces, a few milliseconds apart.

#include "core/document/Document.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qs {

inline constexpr double kSilenceDb = -120.0;
inline constexpr int kFinePeakFrames = 256;
inline constexpr int kCoarsePeakFrames = 65536;

// Min/max pairs per channel: entry e of channel c is at [e * channels + c].
struct PeakSummary {
    int framesPerEntry = 0;
    int channels = 0;
    std::vector<float> min;
    std::vector<float> max;
    int64_t entries() const { return channels > 0 ? static_cast<int64_t>(min.size()) / channels : 0; }
};

struct Analysis {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
    int blockFrames = 0;       // frames per level block: about 10 ms
    std::vector<float> levels; // dBFS per block
    PeakSummary fine;          // 256 frames an entry
    PeakSummary coarse;        // 65536 frames an entry
    // Seconds a level block lasts.
    double blockSeconds() const { return rate > 0 ? static_cast<double>(blockFrames) / rate : 0.0; }
};

enum class AnalysisOutcome { Done, Stopped, ReadError };

struct AnalysisResult {
    AnalysisOutcome outcome = AnalysisOutcome::Done;
    std::string message; // the read error's text
};

struct AnalysisObserver {
    // Frames done so far, of all frames; called after every piece.
    std::function<void(int64_t done, int64_t total)> progress;
    // Asked between pieces: true stops the pass (outcome Stopped).
    std::function<bool()> stopRequested;
};

// What a pass reads: a copy of the document's file and format, taken when it
// starts, so the document may change while a worker reads.
struct AnalysisSource {
    std::string path;
    WaveInfo info;
    int64_t dataStart = 0;
};

// The pass over the audio that info and dataStart describe in the file at
// path (the whole frames of it). out is replaced whatever the outcome.
AnalysisResult analyseRecording(const std::string& path, const WaveInfo& info, int64_t dataStart, Analysis& out,
                                const AnalysisObserver& observer = {});

} // namespace qs
