#pragma once
// The one place that sends multimedia command strings.

#include <string>

namespace qs {

class MciChannel {
public:
    virtual ~MciChannel() = default;
    // Sends one command string. Returns 0 with the command's reply in reply, or
    // -1 with an error text in reply ("Undefined error" when the code has none).
    virtual int sendCommand(const std::string& command, std::string& reply) = 0;
};

} // namespace qs
