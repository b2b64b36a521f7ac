#include "playback/PlaybackController.h"

namespace qs {

PlaybackController::PlaybackController(Session& session, MciChannel& channel) : s_(session), channel_(channel)
{
    s_.restartStep = [this] { restartStep(); };
}

PlaybackController::~PlaybackController()
{
    s_.restartStep = nullptr;
}

void PlaybackController::startPlayback(int) {}
void PlaybackController::Timer1Timer() {}
void PlaybackController::Button1Click() {}
void PlaybackController::Button2Click() {}
void PlaybackController::Button6Click() {}
void PlaybackController::StringGrid1DblClick() {}
void PlaybackController::restartStep() {}
void PlaybackController::closeForExit() {}

} // namespace qs
