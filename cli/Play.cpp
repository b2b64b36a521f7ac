/*
 * Runs the play command. It reads the arguments, opens the recording and applies its edits, then
 * drives an Audition over a channel from the play module. Once a timer tick it asks the mode and
 * the position and prints the position until the playback stops. Failures gathers each failed
 * reply under its message title, and any line in it ends the loop and is printed on err. Once the
 * channel loads, every way out closes the audition.
 */
#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "cli/Edits.h"
#include "cli/PlayModule.h"
#include "core/document/CutPlan.h"
#include "core/text/MessageTexts.h"
#include "core/text/TimeTexts.h"
#include "playback/Audition.h"
#include "playback/MciCommands.h"
#include "session/PlaybackController.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <ostream>
#include <thread>

namespace qs::cli {

namespace {

// from is the whole second playback starts at. With toBreak, playToBreakEndMs gives the end;
// without it, play gets 0.
struct PlayArgs {
    std::string file;
    int from = 0;
    bool toBreak = false;
    Edits edits;
};

// Returns the first usage complaint, or nothing with args filled. The repeat and missing-value
// check runs first on each argument, before the in[++i] reads below.
std::optional<std::string> parsePlayArgs(const std::vector<std::string>& in, PlayArgs& args)
{
    std::vector<std::string> seen;
    for (size_t i = 0; i < in.size(); ++i) {
        const std::string& a = in[i];
        if (auto complaint = optionRepeatOrMissingValue(in, i, seen))
            return complaint;
        if (isEditOption(a)) {
            if (auto complaint = takeEditOption(in, i, args.edits))
                return complaint;
        } else if (a == "--from") {
            // Takes 0 to INT_MAX. For example, --from 75 starts at second 75, which isListed must
            // later find in the document.
            const auto second = parseInt(in[++i], 0, INT_MAX);
            if (!second)
                return "--from takes a whole second";
            args.from = *second;
        } else if (a == "--to-break") {
            args.toBreak = true;
        } else if (a.starts_with("--")) {
            return "unknown option '" + a + "'";
        } else if (args.file.empty()) {
            args.file = a;
        } else {
            return "play takes one FILE";
        }
    }
    if (args.file.empty())
        return "play needs a FILE";
    return std::nullopt;
}

// The failures met so far, as the window's boxes would show them.
struct Failures {
    std::vector<std::string> lines;
    // Returns the reply unchanged, so a call can be checked and used in one expression. Only a
    // failed reply adds a line.
    MciReply check(MciReply reply, const char* title)
    {
        if (!reply.ok)
            lines.push_back(std::string(title) + ": " + reply.text);
        return reply;
    }
    void report(std::ostream& err) const
    {
        for (const std::string& line : lines)
            err << line << '\n';
    }
};

} // namespace

// Plays as "Play" (or "Play to break") does from the --from second, and
// prints the position as "Current Position" shows it once a timer tick until
// the playback ends. Any failure ends it with the boxes' texts on err.
int runPlay(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    PlayArgs args;
    if (const auto complaint = parsePlayArgs(argv, args))
        return usageError(err, *complaint);

    const auto doc = makeDocument();
    // Opened at the default zero level, since play takes no --zero-level.
    if (!openFile(*doc, args.file, kZeroLevelDefault, err))
        return kExitFailed;
    const EditsResult edited = applyEdits(*doc, args.edits);
    if (edited.usage)
        return usageError(err, *edited.usage);
    if (!edited.refusals.empty()) {
        for (const char* refusal : edited.refusals)
            err << msg::kBreakTitle << ": " << refusal << '\n';
        return kExitFailed;
    }
    // The start second must be one the document lists; otherwise the usage error names it.
    if (!isListed(*doc, args.from))
        return usageError(err, notListed(*doc, args.from));

    std::string why;
    const std::unique_ptr<MciChannel> channel = loadPlayChannel(why);
    if (!channel) {
        err << "quillstone-cli: playback is not available: " << why << '\n';
        return kExitFailed;
    }
    Audition audition(*channel);
    Failures failures;
    const int endMs = args.toBreak ? playToBreakEndMs(*doc, args.from) : 0;
    // All three setup steps run even after an earlier one fails. Each failure adds its own line,
    // and any line keeps the loop below from running.
    failures.check(audition.open(doc->sourcePath, audioBytesToPlay(*doc)), mci::kErrorToOpen);
    failures.check(audition.setTimeFormat(), mci::kErrorToSetTime);
    failures.check(audition.play(cutPointMs(*doc, args.from), endMs), mci::kErrorToPlay);

    // This is printed if the playback stops before the first position query, e.g. the --from
    // second itself.
    std::string position = timeText(args.from);
    bool deviceOpen = true;
    while (failures.lines.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kTimer1IntervalMs));
        const MciReply mode = failures.check(audition.mode(), mci::kErrorToGetMode);
        // Stop is checked before the position is asked, so the last line printed repeats the
        // previous position.
        if (Audition::stopped(mode)) {
            failures.check(audition.close(), mci::kErrorToClose);
            deviceOpen = false;
            out << position << '\n' << std::flush;
            break;
        }
        const MciReply where = failures.check(audition.position(), mci::kErrorToGetPosition);
        // A failed query's error text reads as second 0, as in the window.
        position = timeText(std::max(0, Audition::leadingInteger(where.text) / 1000));
        out << position << '\n' << std::flush;
        // A failed write to out, such as a closed pipe, ends playback at once.
        if (!out) {
            // Nobody sees the position any more: stop playing (the caller
            // reports the output that could not be written).
            audition.close();
            return kExitFailed;
        }
    }
    if (!failures.lines.empty()) {
        failures.report(err);
        // Closes only when the stopped branch has not already closed the device, so it is never
        // closed twice.
        if (deviceOpen)
            audition.close();
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace qs::cli
