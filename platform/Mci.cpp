#include "platform/Mci.h"

namespace qs::platform {

int sendCommandString(std::string_view, std::string& reply)
{
    reply.clear();
    return kMciUnknownCommand;
}

bool errorString(int, std::string& text)
{
    text.clear();
    return false;
}

std::string quotedArgument(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace qs::platform
