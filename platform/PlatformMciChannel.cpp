/*
 * Adapts the platform command layer to MciChannel. Success gives 0 with the reply; failure gives
 * -1 with the code's text. Both are cut to kMaxReply characters.
 */
#include "platform/PlatformMciChannel.h"

#include "platform/Mci.h"

namespace qs {

namespace {
constexpr size_t kMaxReply = 254;
}

int PlatformMciChannel::sendCommand(const std::string& command, std::string& reply)
{
    std::string answer;
    const int code = platform::sendCommandString(command, answer);
    if (code == platform::kMciOk) {
        reply = answer.substr(0, kMaxReply);
        return 0;
    }
    std::string text;
    // A code without text gets the fixed fallback.
    reply = platform::errorString(code, text) ? text.substr(0, kMaxReply) : std::string("Undefined error");
    return -1;
}

} // namespace qs
