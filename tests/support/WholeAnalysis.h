#pragma once
// The analysis of a whole recording in one call, kept in memory: what a
// window gathers from the pass's pieces (core/analysis/Analysis.h), for tests
// that want the result rather than the pieces.

#include "core/analysis/Analysis.h"

#include <string>

namespace qs::test {

// The pass over the audio that info and dataStart describe in the file at
// path (the whole frames of it). out is replaced whatever the outcome.
inline AnalysisResult analyseRecording(const std::string& path, const WaveInfo& info, int64_t dataStart,
                                       Analysis& out, const AnalysisObserver& observer = {},
                                       const AnalysisOptions& options = {})
{
    const AnalysisSource source{path, info, dataStart, nullptr};
    out = emptyAnalysis(source);
    AnalysisObserver keep = observer;
    keep.piece = [&](AnalysisPiece& piece) {
        appendPiece(out, piece);
        if (observer.piece)
            observer.piece(piece);
    };
    return runAnalysisPass(source, keep, options);
}

} // namespace qs::test
