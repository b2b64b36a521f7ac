#pragma once
// Auditioning the source: Play, Stop, Play to break, the grid's double-click,
// the 500 ms timer that follows the position, and the restart step that every
// row selection runs. The session's playbackMs follows the device's position
// (announced as Change::Playback at the start, every tick and the end).
//
// Error boxes have no owner, so the window stays usable while one is open and
// a handler may run in the middle of another one's box. Two rules keep that
// sound: a tick never starts while another tick waits in a box, and a
// sequence that resumes after a box gives up when a newer playback has been
// started meanwhile (the newer one owns the device, the timer and the state).

#include "playback/Audition.h"
#include "playback/MciChannel.h"
#include "session/Session.h"

#include <optional>
#include <string>

namespace qs {

// What the device is told of where the audio lies: nothing for a file whose
// header says it; for a RIFF file over 4 GiB whose data size wrapped, the
// bytes the load found, so the device need not walk the header again.
std::optional<mci::AudioBytes> audioBytesToPlay(const Document& doc);

class PlaybackController {
public:
    // Installs restartStep() as the session's restart step.
    PlaybackController(Session& session, MciChannel& channel);
    ~PlaybackController();
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // Plays from the selected second's cut point (the second plus its offset)
    // to endMs, or to the end of the file when endMs is 0.
    void startPlayback(int endMs);
    void Timer1Timer();
    void Button1Click();        // "Play"
    void Button2Click();        // "Stop"
    void Button6Click();        // "Play to break"
    void StringGrid1DblClick();
    void restartStep();
    // The main window is closing: a device still open is closed first, without
    // a box (the window is going away).
    void closeForExit();

private:
    // On a failed command shows the error text under title. The reply (or the
    // error text) is left in reply_.
    bool check(MciReply reply, const char* title);

    Session& s_;
    Audition audition_;
    std::string reply_;
    // Counts startPlayback calls: a sequence interrupted by a box compares it
    // to learn whether a newer playback took over.
    unsigned generation_ = 0;
    bool ticking_ = false;
};

} // namespace qs
