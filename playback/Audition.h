#pragma once
// The playback commands as operations: each sends its command string over
// the channel and returns the reply or the error text. The window's
// controller and the CLI's play both drive playback through these.

#include "playback/MciChannel.h"
#include "playback/MciCommands.h"

#include <optional>
#include <string>

namespace qs {

// How often the position of a playback is asked for and shown (Timer1).
inline constexpr int kTimer1IntervalMs = 500;

struct MciReply {
    bool ok = false;
    std::string text; // the reply, or the error text when !ok
};

class Audition {
public:
    explicit Audition(MciChannel& channel) : channel_(channel) {}

    // audio: where the audio lies, for a file whose header cannot say it.
    MciReply open(const std::string& path, const std::optional<mci::AudioBytes>& audio = std::nullopt);
    MciReply setTimeFormat();
    // From startMs to endMs (0: to the end), both in milliseconds.
    MciReply play(int startMs, int endMs);
    MciReply mode();
    MciReply position();
    MciReply close();

    // True when a mode reply says the play has ended.
    static bool stopped(const MciReply& mode);
    // The leading decimal integer of a text: blanks skipped, an optional sign,
    // digits up to the first non-digit; 0 when there are none. Held within int.
    static int leadingInteger(const std::string& text);

private:
    MciReply send(const std::string& command);
    MciChannel& channel_;
};

} // namespace qs
