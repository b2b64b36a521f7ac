#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "cli/Edits.h"
#include "playback/PlatformMciChannel.h"
#include "playback/PlaybackController.h"

#include <chrono>
#include <climits>
#include <optional>
#include <ostream>
#include <thread>

namespace qs::cli {

namespace {

struct PlayArgs {
    std::string file;
    int from = 0;
    bool toBreak = false;
    Edits edits;
};

std::optional<std::string> parsePlayArgs(const std::vector<std::string>& in, PlayArgs& args)
{
    for (size_t i = 0; i < in.size(); ++i) {
        const std::string& a = in[i];
        if (isEditOption(a)) {
            if (auto complaint = takeEditOption(in, i, args.edits))
                return complaint;
        } else if (a == "--from") {
            const auto second = i + 1 < in.size() ? parseInt(in[++i], 0, INT_MAX) : std::nullopt;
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

// Every box shown since `from`, as "title: text" lines.
void reportBoxes(const MemorySurface& ui, size_t from, std::ostream& err)
{
    for (size_t i = from; i < ui.messages.size(); ++i)
        err << ui.messages[i].title << ": " << ui.messages[i].text << '\n';
}

} // namespace

int runPlay(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err)
{
    PlayArgs args;
    if (const auto complaint = parsePlayArgs(argv, args))
        return usageError(err, *complaint);

    Headless h;
    PlatformMciChannel channel;
    PlaybackController controller(h.session, channel);
    if (!openFile(h, args.file, 200, err))
        return kExitFailed;

    const size_t boxesBefore = h.ui.messages.size();
    if (const auto complaint = applyEdits(h, args.edits))
        return usageError(err, *complaint);
    if (h.ui.messages.size() != boxesBefore) { // "Break" refused one
        reportBoxes(h.ui, boxesBefore, err);
        return kExitFailed;
    }
    if (!selectSecond(h, args.from))
        return usageError(err, notListed(h, args.from));

    if (args.toBreak)
        controller.Button6Click();
    else
        controller.Button1Click();
    // Timer1 as the window runs it: one tick per interval while it is on.
    while (h.ui.messages.size() == boxesBefore && h.ui.timerEnabled()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(h.ui.timerInterval));
        controller.Timer1Timer();
        out << h.ui.labelText(LabelId::Label12) << '\n' << std::flush;
    }
    if (h.ui.messages.size() != boxesBefore) {
        reportBoxes(h.ui, boxesBefore, err);
        controller.closeForExit();
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace qs::cli
