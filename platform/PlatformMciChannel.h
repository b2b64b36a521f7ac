#pragma once
// The channel that the window and the CLI play through: our own command layer
// carries the commands out and plays through the sound output.

#include "playback/MciChannel.h"

namespace qs {

class PlatformMciChannel : public MciChannel {
public:
    // Replies and error texts longer than 254 characters are cut there.
    int sendCommand(const std::string& command, std::string& reply) override;
};

} // namespace qs
