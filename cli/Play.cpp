#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "core/Tracks.h"
#include "playback/PlatformMciChannel.h"
#include "playback/PlaybackController.h"

#include <chrono>
#include <climits>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>

namespace qs::cli {

namespace {

struct PlayArgs {
    std::string file;
    int from = 0;
    bool toBreak = false;
    std::vector<int> breaks;
    std::vector<std::pair<int, int>> offsets; // second, milliseconds
};

std::optional<std::string> parsePlayArgs(const std::vector<std::string>& in, PlayArgs& args)
{
    for (size_t i = 0; i < in.size(); ++i) {
        const std::string& a = in[i];
        const bool takesValue = a == "--from" || a == "--break" || a == "--offset";
        if (takesValue && i + 1 >= in.size())
            return a + " needs a value";
        if (a == "--from" || a == "--break") {
            const auto second = parseInt(in[++i], a == "--break" ? 1 : 0, INT_MAX);
            if (!second)
                return a == "--break" ? "--break takes a whole second from 1 on" : "--from takes a whole second";
            if (a == "--from")
                args.from = *second;
            else
                args.breaks.push_back(*second);
        } else if (a == "--offset") {
            const std::string& value = in[++i];
            const size_t eq = value.find('=');
            const auto second = eq == std::string::npos ? std::nullopt : parseInt(value.substr(0, eq), 0, INT_MAX);
            const auto ms = eq == std::string::npos ? std::nullopt : parseInt(value.substr(eq + 1), -500, 500);
            if (!second || !ms)
                return "--offset takes S=MS: a whole second and -500 to 500 milliseconds";
            args.offsets.emplace_back(*second, *ms);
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

    const int lastListed = h.session.doc.secondRowCount - 2;
    const auto select = [&](int second) {
        if (second > lastListed)
            return false;
        h.ui.setCurrentRow(GridId::StringGrid1, second + 1);
        return true;
    };
    const auto notListed = [&](int second) {
        return usageError(err, "second " + std::to_string(second) + " is not listed: the file lists seconds 0 to " +
                                   std::to_string(lastListed));
    };
    for (const auto& [second, ms] : args.offsets) {
        if (!select(second))
            return notListed(second);
        h.ui.setSliderPosition(SliderId::TrackBar2, ms);
    }
    const size_t boxesBefore = h.ui.messages.size();
    for (const int second : args.breaks) {
        if (!select(second))
            return notListed(second);
        Button10Click(h.session);
    }
    if (!select(args.from))
        return notListed(args.from);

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
