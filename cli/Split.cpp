#include "cli/Split.h"

#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "cli/Edits.h"
#include "export/TrackWriter.h"

#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <unistd.h>
#include <utility>

namespace qs::cli {

namespace {

struct SplitArgs {
    std::string file;
    int zeroLevel = 200;
    Edits edits;
    std::optional<std::string> outDir;
    bool dryRun = false;
};

// Fills args from the command line; a usage complaint otherwise.
std::optional<std::string> parseSplitArgs(const std::vector<std::string>& in, SplitArgs& args)
{
    for (size_t i = 0; i < in.size(); ++i) {
        const std::string& a = in[i];
        const bool takesValue = a == "--zero-level" || a == "--out";
        if (takesValue && i + 1 >= in.size())
            return a + " needs a value";
        if (isEditOption(a)) {
            if (auto complaint = takeEditOption(in, i, args.edits))
                return complaint;
        } else if (a == "--zero-level") {
            const auto level = parseInt(in[++i], 0, 2000);
            if (!level)
                return "--zero-level takes a whole number from 0 to 2000";
            args.zeroLevel = *level;
        } else if (a == "--out") {
            if (in[++i].empty())
                return "--out needs a folder";
            args.outDir = in[i];
        } else if (a == "--dry-run") {
            args.dryRun = true;
        } else if (a.starts_with("--")) {
            return "unknown option '" + a + "'";
        } else if (args.file.empty()) {
            args.file = a;
        } else {
            return "split takes one FILE";
        }
    }
    if (args.file.empty())
        return "split needs a FILE";
    return std::nullopt;
}

// Label11 and ProgressBar1 as one line of the terminal, redrawn in place.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : err_(err) {}
    void update(const Surface& ui)
    {
        std::string text = ui.labelText(LabelId::Label11) + " " + std::to_string(ui.progressPosition()) + "%";
        if (text == shown_)
            return;
        shown_ = std::move(text);
        err_ << '\r' << shown_ << "\x1b[K" << std::flush;
    }
    void clear()
    {
        if (!shown_.empty())
            err_ << "\r\x1b[K" << std::flush;
        shown_.clear();
    }

private:
    std::ostream& err_;
    std::string shown_;
};

} // namespace

int runSplitWithProgress(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
                         bool showProgress)
{
    SplitArgs args;
    if (const auto complaint = parseSplitArgs(argv, args))
        return usageError(err, *complaint);

    Headless h;
    if (!openFile(h, args.file, args.zeroLevel, err))
        return kExitFailed;
    if (args.outDir) {
        std::string folder = *args.outDir;
        if (!folder.ends_with('/'))
            folder += '/';
        h.ui.chooseOutputFolder(folder);
    }

    const size_t messagesBefore = h.ui.messages.size();
    if (const auto complaint = applyEdits(h, args.edits))
        return usageError(err, *complaint);
    if (h.ui.messages.size() != messagesBefore) {
        err << h.ui.messages.back().text << '\n';
        return kExitFailed;
    }

    if (!args.dryRun) {
        // A file size limit must end in the error message, not kill the process
        // with a half-written track behind it.
        std::signal(SIGXFSZ, SIG_IGN);
        // A folder named on the command line is made if it is missing, as
        // mkdir -p would; whatever still stands in the way is reported by the
        // first track's own error.
        if (args.outDir) {
            std::error_code ignored;
            std::filesystem::create_directories(h.ui.outputFolder(), ignored);
        }
        ProgressLine progress(err);
        if (showProgress)
            h.ui.onProcessEvents = [&] { progress.update(h.ui); };
        Button3Click(h.session);
        h.ui.onProcessEvents = nullptr;
        progress.clear();
        if (h.ui.messages.size() != messagesBefore) {
            err << h.ui.messages.back().text << '\n';
            return kExitFailed;
        }
    }

    std::string lines;
    for (int k = 0; k < h.session.doc.trackCount; ++k) {
        lines += rowLine(h.ui, GridId::StringGrid2, k + 1);
        lines += '\n';
    }
    out << lines;
    return kExitOk;
}

int runSplit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return runSplitWithProgress(args, out, err, ::isatty(STDERR_FILENO) == 1);
}

} // namespace qs::cli
