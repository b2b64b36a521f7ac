// Find Tracks' run: "Find" waits for the window's analysis of the recording
// (its pass in the main window's bar), then runs the finder as a job; Cancel,
// Esc and closing stop whichever runs. Neither waits in a loop of its own:
// their ends arrive as events.

#include "core/analysis/FinderTexts.h"
#include "core/document/BreakPoints.h"
#include "core/text/MessageTexts.h"
#include "session/Session.h"
#include "session/TrackTexts.h"
#include "ui/AnalysisService.h"
#include "ui/FindTracksDialog.h"
#include "ui/FindTracksTexts.h"
#include "ui/TForm1.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace qs::ui {

using namespace findtracks;

void FindTracksDialog::FindClick()
{
    if (waiting_ || finder_.running())
        return;
    // A load is about to replace the document; a generation reads the break
    // points the proposal would be set against.
    if (session_.refuseWhileBusy()) {
        Note->setText(QStringLiteral("Wait until the load or the generation has ended."));
        return;
    }
    if (lastListed(session_.doc) < 0) {
        Note->setText(QStringLiteral("Open a recording first."));
        return;
    }
    const std::optional<std::vector<double>> lengths = sleeveLengths();
    if (!lengths || lengths->size() == 1) {
        Note->setText(QStringLiteral("The sleeve lengths are two lengths or more, m:ss each, separated by commas: "
                                     "3:45, 4:12."));
        SleeveLengths->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Typed here, they are the recording's from now on, as a pasted list is.
    setSleeveLengths(session_, *lengths);
    const Document& doc = session_.doc;
    const AnalysisSource source = analysisSourceOf(doc);
    if (analysis_.holds(source) && analysis_.complete()) {
        propose();
        return;
    }
    beginPass();
    analysis_.require(source, AnalysisService::Finder);
}

void FindTracksDialog::beginPass()
{
    waiting_ = true;
    clearProposal(QStringLiteral("Reading the recording..."));
    FindButton->setEnabled(false);
    CancelButton->setEnabled(true);
    window_.holdLoadAndGenerate(true);
    window_.setProgressRange(0, 100);
    window_.setProgressPosition(0);
}

void FindTracksDialog::endPass()
{
    waiting_ = false;
    window_.setProgressPosition(0);
    window_.holdLoadAndGenerate(false);
    CancelButton->setEnabled(false);
    FindButton->setEnabled(true);
    // Focus may have sat on Cancel, now disabled.
    if (isVisible() && !focusWidget())
        FindButton->setFocus(Qt::OtherFocusReason);
}

void FindTracksDialog::CancelClick()
{
    if (finder_.running()) {
        // Its end comes soon after, as an event, and says so.
        proposeAgain_ = false;
        finder_.cancel();
        return;
    }
    if (!waiting_)
        return;
    // The pass stops, unless the waveform panel still draws from it.
    analysis_.release(AnalysisService::Finder);
    endPass();
    Note->setText(QStringLiteral("Cancelled."));
}

void FindTracksDialog::passFinished(bool ok, const QString& error)
{
    endPass();
    if (ok) {
        propose();
        return;
    }
    Note->setText(QString());
    window_.showMessage(error.toStdString(), msg::kErrorTitle, MessageIcon::Warning);
}

void FindTracksDialog::propose()
{
    const std::shared_ptr<const Analysis> analysis = analysis_.analysis();
    if (!analysis || !analysis_.complete())
        return;
    // One finder at a time: asked again while one runs (the settings or the
    // recording changed), it gives up and this runs again at its end.
    if (finder_.running()) {
        proposeAgain_ = true;
        finder_.cancel();
        return;
    }
    proposeAgain_ = false;
    const FinderSettings used = settings();
    // Over hours of levels the finder takes a good part of a second, and
    // fitting thousands of sleeve lengths a while: it runs as a job while
    // the window's messages go on, the status says what runs, and Cancel
    // ends it. A new recording meanwhile makes its proposal stale.
    const uint64_t recording = session_.revision(Change::Recording);
    FindButton->setEnabled(false);
    clearProposal(used.durations.size() >= 2 ? QStringLiteral("Fitting the lengths...")
                                             : QStringLiteral("Finding the tracks..."));
    CancelButton->setEnabled(true);
    finder_.start<FinderResult>(
        JobKind::Find, [analysis, used](const JobControl& job) { return findTracks(*analysis, used, job.token()); },
        [this, analysis, used, recording](JobEnd<FinderResult> end) {
            window_.guarded([&] { proposalFound(*analysis, used, recording, std::move(end)); });
        });
}

void FindTracksDialog::proposalFound(const Analysis& analysis, const FinderSettings& used, uint64_t recording,
                                     JobEnd<FinderResult> end)
{
    CancelButton->setEnabled(waiting_);
    FindButton->setEnabled(!waiting_);
    // Focus may have sat on Cancel, now disabled.
    if (isVisible() && !focusWidget())
        FindButton->setFocus(Qt::OtherFocusReason);
    if (proposeAgain_) {
        propose();
        return;
    }
    if (end.outcome == JobOutcome::Cancelled || (end.result && end.result->cancelled)) {
        Note->setText(QStringLiteral("Cancelled."));
        return;
    }
    if (!end.result) {
        Note->setText(QString());
        window_.showMessage(end.failureText(), "Quillstone", MessageIcon::Warning);
        return;
    }
    if (session_.revision(Change::Recording) != recording)
        return;
    const FinderResult& found = *end.result;
    markProposal(false);
    cuts_ = listedCuts(session_.doc, found.cuts);
    fillRows(found, analysis.rate > 0 ? static_cast<double>(analysis.frames) / analysis.rate : 0.0);

    QString note = qstr(finderStatus(found, used));
    const std::string more = !found.shortfall.empty() ? found.shortfall : finderAdvice(found, used);
    if (!more.empty())
        note += QLatin1Char('\n') + qstr(more);
    Note->setText(note);
    // The greyed field shows what the automatic setting came to.
    if (AutomaticThreshold->isChecked())
        Threshold->setValue(found.thresholdDb);
    ThresholdUsed->setText(qstr(thresholdUsedText(found)));
    ApplyButton->setEnabled(!cuts_.empty());
    markProposal(true);
}

void FindTracksDialog::recordingChanged()
{
    // The window drops its analysis next; a finder still running works on
    // the old one, and its end is dropped.
    proposeAgain_ = false;
    finder_.cancel();
    if (waiting_)
        endPass();
    clearProposal(QString());
    // The count belongs to the recording; the preset, gaps and threshold are
    // the user's way of working and stay. A re-load is the same recording.
    if (session_.doc.sourcePath != recording_) {
        recording_ = session_.doc.sourcePath;
        AutomaticTracks->setChecked(true);
        TrackCount->setValue(kDefaultTrackCount);
        // Lengths typed for the last one and never used go with it.
        SleeveLengths->clear();
        shownSleeve_.clear();
    }
    showSleeve();
}

void FindTracksDialog::shutDown()
{
    proposeAgain_ = false;
    finder_.cancel();
    if (waiting_) {
        analysis_.release(AnalysisService::Finder);
        endPass();
    }
    hide();
}

void FindTracksDialog::reject()
{
    CancelClick();
    hide();
}

} // namespace qs::ui
