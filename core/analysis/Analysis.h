#pragma once
// One pass over every frame of the recording: what the track finder and the
// waveform need, computed once and kept with the loaded recording.
//
// - levels: per block of 10 ms (rate / 100 frames, the last block partial),
//   the RMS level in dBFS of the loudest channel, digital silence at -120.
// - peaks: per channel, the smallest and largest sample (full scale -1..1)
//   of every 256 frames and of every 65536 frames.
//
// The pass reads the file in large sequential pieces, on the calling thread
// and, when the machine has a second core, on one more: the pieces are
// computed apart and handed over in order. Between pieces it reports
// progress, asks whether to stop and hands over what is finished, so a
// caller can show the peaks as they arrive or keep only what it needs.

#include "core/document/Document.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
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

// Failed: the pass threw (analysisFailure says why).
enum class AnalysisOutcome { Done, Stopped, ReadError, Failed };

struct AnalysisResult {
    AnalysisOutcome outcome = AnalysisOutcome::Done;
    std::string message; // the read error's or the failure's text
};

// What the pass has finished since it last handed over: the levels of blocks
// firstBlock.., the fine peak entries firstEntry.. (whole ones only, but at
// the end of the audio), and how many frames are read. Pieces join up: each
// starts where the one before ended.
struct AnalysisPiece {
    int64_t firstBlock = 0;
    std::vector<float> levels;
    int64_t firstEntry = 0;
    std::vector<float> min; // entry e, channel c at [(e - firstEntry) * channels + c]
    std::vector<float> max;
    int64_t framesDone = 0;
};

struct AnalysisObserver {
    // Frames done so far, of all frames; called after every piece.
    std::function<void(int64_t done, int64_t total)> progress;
    // Asked between pieces: true stops the pass (outcome Stopped).
    std::function<bool()> stopRequested;
    // Handed what is finished, between pieces, before progress; the piece may
    // be moved from.
    std::function<void(AnalysisPiece& piece)> piece;
};

// What a pass reads: a copy of the document's file and format, taken when it
// starts, so the document may change while a worker reads.
struct AnalysisSource {
    std::string path;
    WaveInfo info;
    int64_t dataStart = 0;
    // The loaded file (the document's recording), read through its descriptor
    // once path is seen to name it still, unchanged; null: path is opened.
    std::shared_ptr<const RecordingFile> file;
    // The same file and the same audio in it: path, start, length and layout,
    // and the file's identity (both null, or the same file unchanged).
    bool operator==(const AnalysisSource& other) const;
};

// The source of the recording doc holds.
AnalysisSource analysisSourceOf(const Document& doc);

struct AnalysisOptions {
    // Without peaks the pass computes levels only: the finder needs no more.
    bool peaks = true;
    // Threads that read and compute: 0 takes two when the machine has two
    // cores or more, else one.
    int threads = 0;
};

// The pass over the audio that source describes in its file (the whole
// frames of it), handing everything it finds to observer.piece and keeping
// nothing. Exceptions (out of memory) leave it as they come.
AnalysisResult runAnalysisPass(const AnalysisSource& source, const AnalysisObserver& observer,
                               const AnalysisOptions& options = {});

// What a pass that threw ends as, for the one who runs it on a worker:
// Failed, with a plain message naming the file and the reason (out of
// memory, or the exception's own text).
AnalysisResult analysisFailure(const std::string& path, std::exception_ptr thrown);

// An Analysis of source with nothing yet: rate, channels, frames, blockFrames
// and the summaries' shapes set, no levels, no entries.
Analysis emptyAnalysis(const AnalysisSource& source);

// Appends a piece that starts where a ends (false, and a unchanged, when it
// does not) and extends the coarse summary, so that after the last piece a
// holds the whole recording's analysis.
bool appendPiece(Analysis& a, const AnalysisPiece& piece);

} // namespace qs
