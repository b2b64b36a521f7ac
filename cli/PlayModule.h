#pragma once
// Playback's sound output lives in a module of its own (libquillstone-play.so,
// with SDL2 and libsndfile behind it), loaded only when `play` runs: the
// other commands start with the C++ runtime and little else.

#include "playback/MciChannel.h"

#include <memory>
#include <string>

namespace qs::cli {

// The module's one entry point, by this name.
inline constexpr const char* kPlayChannelEntry = "quillstone_play_channel";
using PlayChannelEntry = MciChannel* (*)();

// The channel that plays through the module, or nothing with the reason in
// error (the module missing or broken). Found beside the program, in
// ../lib/quillstone/ from it, or where the build put it.
std::unique_ptr<MciChannel> loadPlayChannel(std::string& error);

} // namespace qs::cli
