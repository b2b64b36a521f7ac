#include "playback/PlaybackController.h"

#include "core/EnableSets.h"
#include "core/Texts.h"
#include "core/Tracks.h"
#include "platform/Mci.h"
#include "platform/ShortPath.h"
#include "playback/MciCommands.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace qs {

namespace mci {

std::string openCommand(const std::string& path)
{
    return "open " + platform::quotedArgument(path) + " type waveaudio alias wfile";
}

std::string playCommand(int startMs, int endMs)
{
    std::string command = "play wfile from " + std::to_string(startMs);
    if (endMs != 0)
        command += " to " + std::to_string(endMs);
    return command;
}

} // namespace mci

namespace {

// The leading decimal integer of a reply: blanks skipped, an optional sign,
// digits up to the first non-digit; 0 when there are none. Held within int.
int leadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Clears a flag on every way out of a scope.
struct FlagGuard {
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;
    bool& flag_;
};

} // namespace

PlaybackController::PlaybackController(Session& session, MciChannel& channel) : s_(session), channel_(channel)
{
    s_.restartStep = [this] { restartStep(); };
}

PlaybackController::~PlaybackController()
{
    s_.restartStep = nullptr;
}

bool PlaybackController::send(const std::string& command, const char* title)
{
    if (channel_.sendCommand(command, reply_) == 0)
        return true;
    const std::string text = reply_; // the box may run handlers that send again
    s_.ui.showMessage(text, title, MessageIcon::None);
    reply_ = text;
    return false;
}

void PlaybackController::startPlayback(int endMs)
{
    applyEnableSet(s_.ui, EnableSetId::PlayingSet);
    const unsigned generation = ++generation_;
    // The start comes from the document, never from a cell's text, so every
    // selected row gives a start and the playback always gets under way.
    const int second = std::max(0, selectedSecond(s_));
    const int startMs = second * 1000 + offsetOf(s_.doc, second);

    send(mci::openCommand(platform::shortPath(s_.doc.sourcePath)), mci::kErrorToOpen);
    if (generation != generation_)
        return;
    send(mci::kSetTimeFormat, mci::kErrorToSetTime);
    if (generation != generation_)
        return;
    const bool played = send(mci::playCommand(startMs, endMs), mci::kErrorToPlay);
    if (generation != generation_)
        return;
    s_.doc.playing = played ? 1 : 0;
    s_.ui.setTimerInterval(kTimer1IntervalMs);
    s_.ui.setTimerEnabled(true);
    s_.doc.stopRequested = 0;
}

void PlaybackController::Timer1Timer()
{
    if (ticking_)
        return;
    const FlagGuard tick(ticking_);
    const unsigned generation = generation_;
    s_.ui.setTimerEnabled(false);

    const bool modeKnown = send(mci::kStatusMode, mci::kErrorToGetMode);
    if (generation != generation_)
        return;
    if (modeKnown && reply_ == mci::kModeStopped)
        s_.doc.stopRequested = 1;

    if (s_.doc.stopRequested == 1) {
        send(mci::kClose, mci::kErrorToClose);
        if (generation != generation_)
            return;
        s_.ui.setTimerEnabled(false);
        s_.doc.playing = 0;
        applyEnableSet(s_.ui, EnableSetId::StoppedSet);
        return;
    }

    send(mci::kStatusPosition, mci::kErrorToGetPosition);
    if (generation != generation_)
        return;
    // A failed query leaves its error text here, which reads as second 0.
    const int second = std::max(0, leadingInteger(reply_) / 1000);
    s_.ui.setLabelText(LabelId::Label12, timeText(second));
    s_.ui.setLabelText(LabelId::Label6, timeText(secondsSincePreviousBreak(s_.doc, second)));
    const int lastRow = s_.doc.secondRowCount - 1;
    const int row = std::max(1, std::min(second + 1, lastRow));
    s_.ui.selectRowQuietly(GridId::StringGrid1, row);
    s_.ui.setSliderPosition(SliderId::TrackBar2, offsetOf(s_.doc, row - 1));
    s_.ui.setTimerEnabled(true);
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
    const Document& doc = s_.doc;
    const int selected = std::max(0, selectedSecond(s_));
    const int next = nextBreakSecond(doc, selected);
    // A recording shorter than a second has no whole second to end before:
    // with no break after the selection it plays to its end.
    if (next <= selected && static_cast<int>(doc.waveInfo.duration) < 1) {
        startPlayback(0);
        return;
    }
    startPlayback(next * 1000 + offsetOf(s_.doc, next) - 1);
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
    if (s_.doc.playing != 1) {
        s_.ui.setSliderPosition(SliderId::TrackBar2, offsetOf(s_.doc, selectedSecond(s_)));
        return;
    }
    const unsigned generation = generation_;
    send(mci::kClose, mci::kErrorToClose);
    if (generation != generation_)
        return;
    startPlayback(0);
    s_.ui.setTimerEnabled(true);
}

void PlaybackController::closeForExit()
{
    if (s_.doc.playing == 1 || s_.ui.timerEnabled())
        channel_.sendCommand(mci::kClose, reply_);
    ++generation_;
    s_.ui.setTimerEnabled(false);
    s_.doc.playing = 0;
}

} // namespace qs
