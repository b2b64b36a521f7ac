/*
 * Builds the playback command strings and sends each through the channel. The answer becomes an
 * MciReply whose ok is true only when the channel returned 0. The set, play, status and close
 * commands address the alias wfile, so they find a device only after open has succeeded.
 * leadingInteger reads the number out of a position reply.
 */
#include "playback/Audition.h"

#include "playback/MciCommands.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace qs {

namespace mci {

std::string openCommand(const std::string& path, const std::optional<AudioBytes>& audio)
{
    std::string quoted = "\"";
    for (const char c : path) {
        // The splitter drops each added backslash again, so the path arrives exactly.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string command = "open " + quoted + " type waveaudio alias wfile";
    if (audio)
        command += " audio " + std::to_string(audio->first) + ' ' + std::to_string(audio->count);
    return command;
}

std::string playCommand(int startMs, int endMs)
{
    std::string command = "play wfile from " + std::to_string(startMs);
    if (endMs != 0)
        command += " to " + std::to_string(endMs);
    return command;
}

} // namespace mci

MciReply Audition::send(const std::string& command)
{
    MciReply reply;
    // The channel fills the text either way, with the reply or with the error text.
    reply.ok = channel_.sendCommand(command, reply.text) == 0;
    return reply;
}

MciReply Audition::open(const std::string& path, const std::optional<mci::AudioBytes>& audio)
{
    return send(mci::openCommand(path, audio));
}
MciReply Audition::setTimeFormat() { return send(mci::kSetTimeFormat); }
MciReply Audition::play(int startMs, int endMs) { return send(mci::playCommand(startMs, endMs)); }
MciReply Audition::mode() { return send(mci::kStatusMode); }
MciReply Audition::position() { return send(mci::kStatusPosition); }
MciReply Audition::close() { return send(mci::kClose); }

bool Audition::stopped(const MciReply& mode)
{
    return mode.ok && mode.text == mci::kModeStopped;
}

int Audition::leadingInteger(const std::string& text)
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

} // namespace qs
