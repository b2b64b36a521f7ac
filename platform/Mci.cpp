/*
 * Interprets text commands for playback. Each command string is split into words and dispatched on
 * its verb. Devices opened with "open" are kept by alias in a process-wide map of WaveOutput
 * objects, and later commands name a device by that alias; "close" erases the entry, destroying
 * its WaveOutput. Every path returns a code: sendCommandString keeps a reply only on kMciOk,
 * errorString turns codes into text, and quotedArgument escapes a path or name for use inside a
 * command.
 */
#include "platform/Mci.h"

#include "platform/MciCommand.h"
#include "platform/WaveOutput.h"

#include <charconv>
#include <map>
#include <memory>
#include <optional>

namespace qs::platform {

namespace {

// Open devices by their name. Closed at exit if the program leaves any open.
std::map<std::string, std::unique_ptr<WaveOutput>>& devices()
{
    static std::map<std::string, std::unique_ptr<WaveOutput>> table;
    return table;
}

using Words = std::vector<CommandWord>;

// nullptr when no device is open under that alias.
WaveOutput* findDevice(const std::string& name)
{
    const auto it = devices().find(name);
    return it == devices().end() ? nullptr : it->second.get();
}

// Accepts only the whole text as a decimal integer: "12ms", " 5" and "" are rejected, and so is a
// value too large for int64_t. A leading minus is accepted, so callers check ranges themselves.
std::optional<int64_t> parseNumber(const std::string& text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// open PATH [type waveaudio] alias NAME [audio FIRST COUNT]: the keyword pairs
// in any order; "audio" takes two numbers, the bytes of the file that hold its
// audio, for a file whose header cannot say where they end.
int openCommand(const Words& w)
{
    if (w.size() < 2)
        return kMciBadSyntax;
    const CommandWord* type = nullptr;
    const CommandWord* alias = nullptr;
    std::optional<WaveOutput::AudioBytes> audio;
    // Keyword-value pairs start at word 2; a keyword with no word after it is a syntax error.
    for (size_t i = 2; i < w.size(); i += 2) {
        if (i + 1 >= w.size())
            return kMciBadSyntax;
        if (isKeyword(w[i], "audio")) {
            // "audio" needs two more words. ++i together with the loop's += 2 skips all three: in
            // "open f alias a audio 58 1000 type waveaudio" the keywords sit at 2, 4 and 7.
            const auto first = i + 2 < w.size() ? parseNumber(w[i + 1].text) : std::nullopt;
            const auto count = i + 2 < w.size() ? parseNumber(w[i + 2].text) : std::nullopt;
            if (audio || !first || !count || *first < 0 || *count < 0)
                return kMciBadSyntax;
            audio = WaveOutput::AudioBytes{*first, *count};
            ++i;
            continue;
        }
        // Only type and alias are known here, each allowed once; a repeat or any other keyword is
        // a syntax error.
        const CommandWord** slot = isKeyword(w[i], "type") ? &type : isKeyword(w[i], "alias") ? &alias : nullptr;
        if (slot == nullptr || *slot != nullptr)
            return kMciBadSyntax;
        *slot = &w[i + 1];
    }
    if (alias == nullptr)
        return kMciBadSyntax;
    // A missing type is accepted; a given one must be waveaudio.
    if (type != nullptr && !isKeyword(CommandWord{type->text, false}, "waveaudio"))
        return kMciUnsupportedType;
    // The alias is checked before the file is opened, so a name in use never opens the file.
    if (findDevice(alias->text) != nullptr)
        return kMciAliasInUse;
    std::unique_ptr<WaveOutput> output;
    // The output joins the table only on Ok.
    switch (WaveOutput::open(w[1].text, output, audio)) {
    case WaveOutput::OpenResult::CannotReadFile:
        return kMciCannotReadFile;
    case WaveOutput::OpenResult::NoSoundDevice:
        return kMciNoSoundDevice;
    case WaveOutput::OpenResult::Ok:
        break;
    }
    devices()[alias->text] = std::move(output);
    return kMciOk;
}

// set NAME time format ms
int setCommand(const Words& w, WaveOutput&)
{
    // Only the form "set NAME time format ms|milliseconds" is accepted. Since milliseconds is the
    // only unit, the device itself is left unchanged.
    if (w.size() != 5 || !isKeyword(w[2], "time") || !isKeyword(w[3], "format"))
        return kMciBadSyntax;
    if (!isKeyword(w[4], "ms") && !isKeyword(w[4], "milliseconds"))
        return kMciBadTimeFormat;
    return kMciOk;
}

// play NAME [from A] [to B]: B is the last millisecond played, so that a play
// to the millisecond before a cut ends exactly at the cut.
int playCommand(const Words& w, WaveOutput& device)
{
    std::optional<int64_t> from;
    std::optional<int64_t> to;
    for (size_t i = 2; i < w.size(); i += 2) {
        if (i + 1 >= w.size())
            return kMciBadSyntax;
        std::optional<int64_t>* slot = isKeyword(w[i], "from") ? &from : isKeyword(w[i], "to") ? &to : nullptr;
        if (slot == nullptr || slot->has_value())
            return kMciBadSyntax;
        *slot = parseNumber(w[i + 1].text);
        if (!slot->has_value())
            return kMciBadNumber;
    }
    const int64_t length = device.lengthMs();
    // from and to may equal the length but not exceed it.
    if ((from && (*from < 0 || *from > length)) || (to && (*to < 0 || *to > length)))
        return kMciOutOfRange;
    const int64_t startFrame = from ? device.frameAt(*from) : device.positionFrame();
    // Without from, playing starts at the current frame, converted to milliseconds with
    // truncation: frame 22050 at 44100 Hz gives 500.
    const int64_t startMs = from ? *from : startFrame * 1000 / device.sampleRate();
    if (to && *to < startMs)
        return kMciEndBeforeStart;
    // The end is the frame at to + 1, so millisecond `to` plays in full: to = 999 stops at the
    // frame for 1000 ms. Without to, playing runs to the last frame.
    device.play(startFrame, to ? device.frameAt(*to + 1) : device.frames());
    return kMciOk;
}

// status NAME mode | position
int statusCommand(const Words& w, WaveOutput& device, std::string& reply)
{
    if (w.size() != 3)
        return kMciBadSyntax;
    if (isKeyword(w[2], "mode")) {
        reply = device.playing() ? "playing" : "stopped";
        return kMciOk;
    }
    if (isKeyword(w[2], "position")) {
        // The position is reported in whole milliseconds, truncated.
        reply = std::to_string(device.positionFrame() * 1000 / device.sampleRate());
        return kMciOk;
    }
    return kMciBadSyntax;
}

int carryOut(std::string_view command, std::string& reply)
{
    const std::optional<Words> words = splitCommand(command);
    if (!words)
        return kMciBadSyntax;
    const Words& w = *words;
    if (w.empty())
        return kMciUnknownCommand;
    const CommandWord& verb = w[0];
    if (isKeyword(verb, "open"))
        return openCommand(w);
    const bool known = isKeyword(verb, "close") || isKeyword(verb, "set") || isKeyword(verb, "play") ||
                       isKeyword(verb, "status");
    if (!known)
        return kMciUnknownCommand;
    // Every verb but open needs a device name, and an unknown alias is reported before the verb's
    // own syntax checks.
    if (w.size() < 2)
        return kMciBadSyntax;
    WaveOutput* device = findDevice(w[1].text);
    if (device == nullptr)
        return kMciUnknownDevice;
    if (isKeyword(verb, "close")) {
        if (w.size() != 2)
            return kMciBadSyntax;
        devices().erase(w[1].text);
        return kMciOk;
    }
    if (isKeyword(verb, "set"))
        return setCommand(w, *device);
    if (isKeyword(verb, "play"))
        return playCommand(w, *device);
    // Only status is left at this point.
    return statusCommand(w, *device, reply);
}

} // namespace

int sendCommandString(std::string_view command, std::string& reply)
{
    // The reply is cleared first and again on failure, so it carries text only after a successful
    // status.
    reply.clear();
    const int code = carryOut(command, reply);
    if (code != kMciOk)
        reply.clear();
    return code;
}

// Gives false and empties text for any code not listed here.
bool errorString(int code, std::string& text)
{
    switch (code) {
    case kMciUnknownCommand:
        text = "The command is not one the sound layer knows.";
        return true;
    case kMciBadSyntax:
        text = "The command is incomplete, has words in the wrong place, or leaves a quote open.";
        return true;
    case kMciUnknownDevice:
        text = "No device is open under that name.";
        return true;
    case kMciAliasInUse:
        text = "A device is already open under that name; close it first.";
        return true;
    case kMciUnsupportedType:
        text = "Only the device type waveaudio can be opened.";
        return true;
    case kMciCannotReadFile:
        text = "The file cannot be played: it is missing, unreadable, or not a recording that can be decoded.";
        return true;
    case kMciNoSoundDevice:
        text = "No sound output is available, so the recording cannot be played.";
        return true;
    case kMciBadNumber:
        text = "A position must be a whole number of milliseconds.";
        return true;
    case kMciOutOfRange:
        text = "The position lies outside the recording.";
        return true;
    case kMciEndBeforeStart:
        text = "The end position lies before the start position.";
        return true;
    case kMciBadTimeFormat:
        text = "Only the time format ms (milliseconds) is supported.";
        return true;
    default:
        text.clear();
        return false;
    }
}

// Wraps the text in double quotes, putting a backslash before each quote or backslash: a"b becomes
// "a\"b".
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
