#include "session/PlaybackController.h"

#include "core/document/CutPlan.h"
#include "core/document/Recording.h"
#include "core/text/MessageTexts.h"
#include "core/text/TimeTexts.h"
#include "playback/MciCommands.h"
#include "session/BreakControls.h"
#include "session/EnableSets.h"

#include <algorithm>

namespace qs {

std::optional<mci::AudioBytes> audioBytesToPlay(const Document& doc)
{
    if (!doc.waveInfo.sizeBeyondHeader)
        return std::nullopt;
    return mci::AudioBytes{doc.dataStart, wholeFrameBytes(doc.waveInfo)};
}

namespace {

// Clears a flag on every way out of a scope.
struct FlagGuard {
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;
    bool& flag_;
};

} // namespace

PlaybackController::PlaybackController(Session& session, MciChannel& channel) : s_(session), audition_(channel)
{
    s_.restartStep = [this] { restartStep(); };
}

PlaybackController::~PlaybackController()
{
    s_.restartStep = nullptr;
}

bool PlaybackController::check(MciReply reply, const char* title)
{
    reply_ = std::move(reply.text);
    if (reply.ok)
        return true;
    const std::string text = reply_; // the box may run handlers that send again
    s_.ui.showMessage(text, title, MessageIcon::None);
    reply_ = text;
    return false;
}

void PlaybackController::startPlayback(int endMs)
{
    // The device opens the recording by its path: played only while the path
    // names the file that was loaded, unchanged, so that what is heard is
    // what the grids and the waveform show.
    if (const std::string changed = recordingChange(s_.doc); !changed.empty()) {
        s_.ui.showMessage(changed, msg::kErrorTitle, MessageIcon::Warning);
        return;
    }
    applyEnableSet(s_.ui, EnableSetId::PlayingSet);
    const unsigned generation = ++generation_;
    // The start comes from the document, never from a cell's text, so every
    // selected row gives a start and the playback always gets under way.
    const int startMs = cutPointMs(s_.doc, std::max(0, selectedSecond(s_)));

    check(audition_.open(s_.doc.sourcePath, audioBytesToPlay(s_.doc)), mci::kErrorToOpen);
    if (generation != generation_)
        return;
    check(audition_.setTimeFormat(), mci::kErrorToSetTime);
    if (generation != generation_)
        return;
    const bool played = check(audition_.play(startMs, endMs), mci::kErrorToPlay);
    if (generation != generation_)
        return;
    s_.doc.playing = played ? 1 : 0;
    s_.ui.setTimerInterval(kTimer1IntervalMs);
    s_.ui.setTimerEnabled(true);
    s_.doc.stopRequested = 0;
    s_.playbackMs = played ? startMs : -1;
    s_.announce(Change::Playback);
}

void PlaybackController::Timer1Timer()
{
    if (ticking_)
        return;
    const FlagGuard tick(ticking_);
    const unsigned generation = generation_;
    s_.ui.setTimerEnabled(false);

    const MciReply mode = audition_.mode();
    const bool stopped = Audition::stopped(mode);
    check(mode, mci::kErrorToGetMode);
    if (generation != generation_)
        return;
    if (stopped)
        s_.doc.stopRequested = 1;

    if (s_.doc.stopRequested == 1) {
        check(audition_.close(), mci::kErrorToClose);
        if (generation != generation_)
            return;
        s_.ui.setTimerEnabled(false);
        s_.doc.playing = 0;
        applyEnableSet(s_.ui, EnableSetId::StoppedSet);
        s_.playbackMs = -1;
        s_.announce(Change::Playback);
        return;
    }

    check(audition_.position(), mci::kErrorToGetPosition);
    if (generation != generation_)
        return;
    // A failed query leaves its error text here, which reads as second 0.
    const int ms = std::max(0, Audition::leadingInteger(reply_));
    const int second = ms / 1000;
    s_.ui.setLabelText(LabelId::Label12, timeText(second));
    s_.ui.setLabelText(LabelId::Label6, timeText(secondsSincePreviousBreak(s_.doc, second)));
    const int lastRow = s_.doc.secondRowCount - 1;
    const int row = std::max(1, std::min(second + 1, lastRow));
    s_.ui.selectRowQuietly(GridId::StringGrid1, row);
    s_.ui.setSliderPosition(SliderId::TrackBar2, offsetOf(s_.doc, row - 1));
    s_.ui.setTimerEnabled(true);
    s_.playbackMs = ms;
    s_.announce(Change::Playback);
}

void PlaybackController::Button1Click()
{
    startPlayback(0);
}

void PlaybackController::Button2Click()
{
    s_.doc.stopRequested = 1;
}

void PlaybackController::Button6Click()
{
    startPlayback(playToBreakEndMs(s_.doc, std::max(0, selectedSecond(s_))));
}

void PlaybackController::StringGrid1DblClick()
{
    if (s_.doc.playing == 0)
        startPlayback(0);
    else
        s_.doc.stopRequested = 1;
}

void PlaybackController::restartStep()
{
    s_.ui.setTimerEnabled(false);
    // Not playing: the selection has set the offset slider already.
    if (s_.doc.playing != 1)
        return;
    const unsigned generation = generation_;
    check(audition_.close(), mci::kErrorToClose);
    if (generation != generation_)
        return;
    startPlayback(0);
    s_.ui.setTimerEnabled(true);
}

void PlaybackController::closeForExit()
{
    if (s_.doc.playing == 1 || s_.ui.timerEnabled())
        reply_ = audition_.close().text;
    ++generation_;
    s_.ui.setTimerEnabled(false);
    s_.doc.playing = 0;
    s_.playbackMs = -1;
}

} // namespace qs
