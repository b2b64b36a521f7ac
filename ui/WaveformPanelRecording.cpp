// The waveform panel and the recording: whether a load brought another one
// (or the same file rewritten), and the analysis the views draw, read on the
// window's worker while the panel shows.

#include "ui/WaveformPanel.h"

#include "core/analysis/WaveformMapping.h"
#include "ui/CutEditor.h"
#include "ui/TForm1.h"
#include "ui/WaveformOverview.h"

#include <algorithm>

namespace qs::ui {

WaveformPanel::LoadKey WaveformPanel::currentKey() const
{
    const Document& doc = window_.session().doc;
    return {doc.sourcePath,          doc.dataStart,           doc.waveInfo.audioBytes, doc.waveInfo.samplesPerSec,
            doc.waveInfo.channels, doc.waveInfo.blockAlign, doc.waveInfo.formatTag,  doc.secondRowCount};
}

bool WaveformPanel::recordingLoaded() const
{
    const Session& s = window_.session();
    const WaveInfo& info = s.doc.waveInfo;
    return !s.loading && !s.doc.sourcePath.empty() && info.samplesPerSec > 0 && info.channels > 0 &&
           info.blockAlign > 0 && s.doc.secondRowCount >= 2;
}

void WaveformPanel::checkLoad(bool fileMayHaveChanged)
{
    if (window_.session().loading)
        return;
    // The identity the load took: "Re-load" of a file rewritten in place may
    // leave every field of the key as it was, but not the file's identity.
    const auto& file = window_.session().doc.recording;
    const LoadKey key = currentKey();
    bool changed = !(key == loaded_);
    // Held no longer than it answers for the document's: a later load of
    // the same file unchanged takes its place.
    const bool compared = !changed && fileMayHaveChanged && recordingLoaded();
    if (compared)
        changed = !sameRecording(file, loadedFile_);
    if (changed || compared)
        loadedFile_ = file;
    if (changed) {
        loaded_ = key;
        recordingChanged();
    } else if (shown_ && recordingLoaded() && !analysed_) {
        startAnalysis();
    }
}

void WaveformPanel::recordingChanged()
{
    // The window dropped the old recording's analysis; a pass of it that
    // only this panel waited for stops.
    analysis_->release(AnalysisService::Waveform);
    analysed_ = false;
    heldCut_ = -1;
    overview_->setStatus({});
    overview_->recordingChanged();
    const Document& doc = window_.session().doc;
    if (recordingLoaded())
        editor_->setRecording(doc.recording, doc.waveInfo, doc.dataStart);
    else
        editor_->clearRecording();
    if (shown_ && recordingLoaded())
        startAnalysis();
    followSelection();
    documentChanged();
}

void WaveformPanel::startAnalysis()
{
    const Document& doc = window_.session().doc;
    analysed_ = true;
    // A pass Find Tracks started, or finished, serves here as it is.
    analysis_->require(analysisSourceOf(doc), AnalysisService::Waveform);
    const int64_t done = analysis_->framesDone();
    overview_->setAnalysis(analysis_->analysis(), done);
    editor_->setAnalysis(analysis_->analysis(), done);
    overview_->setStatus(analysis_->complete() ? QString() : tr("Reading the recording..."));
}

void WaveformPanel::onAnalysisGrew()
{
    if (!analysed_)
        return;
    const int64_t done = analysis_->framesDone();
    // The analysis grows in place; a new pass comes as a new object.
    overview_->setAnalysis(analysis_->analysis(), done);
    editor_->analysisGrew(done);
    if (analysis_->complete())
        editor_->setAnalysis(analysis_->analysis(), done);
    const int64_t total = std::max<int64_t>(analysis_->framesTotal(), 1);
    if (!analysis_->complete())
        overview_->setStatus(tr("Reading the recording... %1%").arg(static_cast<int>(done * 100 / total)));
}

void WaveformPanel::onAnalysisFinished(bool ok)
{
    if (!analysed_)
        return;
    overview_->setStatus(ok ? QString() : tr("The recording could not be read to the end: %1").arg(analysis_->error()));
}

} // namespace qs::ui
