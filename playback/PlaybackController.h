#pragma once
// Auditioning the source: Play, Stop, Play to break, the grid's double-click,
// the 500 ms timer that follows the position, and the restart step that every
// row selection runs.

#include "core/Session.h"
#include "playback/MciChannel.h"

namespace qs {

class PlaybackController {
public:
    // Installs restartStep() as the session's restart step.
    PlaybackController(Session& session, MciChannel& channel);
    ~PlaybackController();
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    void startPlayback(int endMs);
    void Timer1Timer();
    void Button1Click();        // "Play"
    void Button2Click();        // "Stop"
    void Button6Click();        // "Play to break"
    void StringGrid1DblClick();
    void restartStep();
    // The main window is closing: a device still open is closed first.
    void closeForExit();

private:
    Session& s_;
    MciChannel& channel_;
};

} // namespace qs
