#include "cli/Split.h"

#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "cli/Edits.h"
#include "cli/Find.h"
#include "cli/FlacModule.h"
#include "cli/Import.h"
#include "cli/SplitOptions.h"
#include "cli/StopSignals.h"
#include "core/document/CutPlan.h"
#include "core/text/Paths.h"
#include "export/Generation.h"

#include <csignal>
#include <memory>
#include <optional>
#include <ostream>
#include <unistd.h>
#include <utility>

namespace qs::cli {

namespace {

struct SplitArgs {
    std::string file;
    int zeroLevel = kZeroLevelDefault;
    Edits edits;
    std::optional<std::string> outDir;
    bool dryRun = false;
    bool overwrite = false;
    bool onlyMissing = false;
    bool find = false;
    FindOptions findOptions;
    std::optional<std::string> importPath;
    TrackFileOptions files;
};

// Fills args from the command line; a usage complaint otherwise.
std::optional<std::string> parseSplitArgs(const std::vector<std::string>& in, SplitArgs& args)
{
    std::vector<std::string> seen;
    for (size_t i = 0; i < in.size(); ++i) {
        const std::string& a = in[i];
        if (auto complaint = optionRepeatOrMissingValue(in, i, seen))
            return complaint;
        if (isEditOption(a)) {
            if (auto complaint = takeEditOption(in, i, args.edits))
                return complaint;
        } else if (isFindOption(a)) {
            if (auto complaint = takeFindOption(in, i, args.findOptions))
                return complaint;
        } else if (a == "--find") {
            args.find = true;
        } else if (a == "--import") {
            if (auto complaint = takeImportOption(in, i, args.importPath))
                return complaint;
        } else if (a == "--zero-level") {
            const auto level = parseZeroLevel(in[++i]);
            if (!level)
                return zeroLevelComplaint();
            args.zeroLevel = *level;
        } else if (a == "--out") {
            if (in[++i].empty())
                return "--out needs a folder";
            args.outDir = in[i];
        } else if (a == "--dry-run") {
            args.dryRun = true;
        } else if (a == "--overwrite") {
            args.overwrite = true;
        } else if (a == "--only-missing") {
            args.onlyMissing = true;
        } else if (isTrackFileOption(a)) {
            if (auto complaint = takeTrackFileOption(in, i, args.files))
                return complaint;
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
    if (args.importPath &&
        (args.find || args.findOptions.any() || !args.edits.breaks.empty() || !args.edits.offsets.empty()))
        return importConflict();
    if (args.find && (!args.edits.breaks.empty() || !args.edits.offsets.empty()))
        return "--find proposes the break points itself: it takes no --break or --offset";
    if (!args.find && args.findOptions.any())
        return "the finder's options go with --find";
    if (args.overwrite && args.onlyMissing)
        return "--overwrite replaces every track, --only-missing keeps the whole ones: give one of them";
    return trackFileOptionsConflict(args.files);
}

// The track being written and its percentage as one line of the terminal,
// redrawn in place.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : err_(err) {}
    void update(const std::string& track, int percent)
    {
        std::string text = track + " " + std::to_string(percent) + "%";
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

// What a split cuts, and where: the loaded recording with its break points,
// the tracks' plan, the folder and the track file options.
struct SplitPlan {
    std::unique_ptr<Document> doc = makeDocument();
    CutPlan plan;
    std::string folder;
};

// Loads the recording, sets its break points (imported, found or given) and
// plans the tracks; refuses, before anything is written, a plan that cannot
// be cut. kExitOk, or the status to exit with (the message written on err).
int planSplit(SplitArgs& args, SplitPlan& split, std::ostream& err)
{
    Document& doc = *split.doc;
    // The rows a split prints and the tracks it writes read no silence.
    if (!openFile(doc, args.file, args.zeroLevel, err, false))
        return kExitFailed;
    split.folder = doc.sourceFolder;
    if (args.outDir) {
        // "DIR/./" names DIR: so say the messages and the tracks' paths.
        split.folder = shownFolder(*args.outDir);
        if (!split.folder.ends_with('/'))
            split.folder += '/';
    }

    AlbumTexts importedTexts;
    if (args.importPath) {
        const auto imported = readImport(doc, *args.importPath, err);
        if (!imported)
            return kExitFailed;
        applyImport(doc, *imported);
        importedTexts = imported->albumTexts();
    }
    if (args.find) {
        const auto cuts = proposeCuts(doc, args.findOptions, err, true);
        if (!cuts)
            return kExitFailed;
        applyCuts(doc, cutTimes(*cuts), true);
    }
    const EditsResult edited = applyEdits(doc, args.edits);
    if (edited.usage)
        return usageError(err, *edited.usage);
    if (!edited.refusals.empty()) {
        err << edited.refusals.back() << '\n';
        return kExitFailed;
    }

    if (const auto complaint = applyTitles(args.files, std::move(importedTexts), doc.trackCount))
        return usageError(err, *complaint);
    split.plan = makeCutPlan(doc);
    // Cuts that leave a track empty are refused before anything, a dry run too.
    if (!split.plan.ok()) {
        err << split.plan.refusal << '\n';
        return kExitFailed;
    }
    // Samples FLAC cannot hold are refused before anything, a dry run too.
    if (const std::string refusal = formatRefusal(split.plan, args.files.generation); !refusal.empty()) {
        err << refusal << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

// Writes the planned tracks, with the progress line when asked; stops on a
// signal with the finished tracks kept. kExitOk, or the status to exit with.
int writeSplit(const SplitArgs& args, const SplitPlan& split, std::ostream& err, bool showProgress)
{
    GenerationOptions options = args.files.generation;
    if (options.format == OutputFormat::Flac) {
        std::string why;
        options.flacEncoder = loadFlacEncoders(why);
        if (!options.flacEncoder) {
            err << "quillstone-cli: FLAC tracks cannot be written: " << why << '\n';
            return kExitFailed;
        }
    }
    // A file size limit must end in the error message, not kill the process
    // with a half-written track behind it.
    std::signal(SIGXFSZ, SIG_IGN);
    // A folder named on the command line is made if it is missing, as
    // mkdir -p would; whatever stands in the way is reported by the first
    // track's own error.
    options.makeFolder = args.outDir.has_value();
    ProgressLine progress(err);
    std::string track;
    int percent = 0;
    GenerationObserver observer;
    observer.trackStarted = [&track](int, const TrackCut& cut) { track = cut.fileName; };
    observer.copyStarted = [&percent] { percent = 0; };
    observer.percent = [&percent](int p) { percent = p; };
    if (showProgress)
        observer.pump = [&] { progress.update(track, percent); };
    // A progress line that can no longer be written stops the work too.
    observer.stopRequested = [&err] { return StopSignals::received() != 0 || !err; };
    const ExistingAnswer answer = args.overwrite      ? ExistingAnswer::Replace
                                  : args.onlyMissing ? ExistingAnswer::WriteMissing
                                                     : ExistingAnswer::No;
    observer.replaceExisting = [answer](const std::vector<std::string>&) { return answer; };
    GenerationResult result;
    int signal = 0;
    {
        const StopSignals signals;
        result = generateTracks(split.plan, split.folder, observer, options);
        signal = StopSignals::received();
    }
    progress.clear();
    const int planned = static_cast<int>(split.plan.tracks.size());
    if (signal != 0) {
        err << "quillstone-cli: stopped by " << StopSignals::name(signal) << ": "
            << wholeTracksText(result.missing, planned)
            << (result.missing.empty() ? "" : "; split again with --only-missing to finish") << '\n';
        return StopSignals::exitStatus(signal);
    }
    if (!result.existing.empty() && result.missing.empty()) {
        err << existingTracksText(result.existing, split.folder)
            << " Give --overwrite to replace them, or --only-missing to keep those already whole.\n";
        return kExitFailed;
    }
    if (!result.ok()) {
        err << (result.stopped ? "quillstone-cli: the progress line could not be written" : result.message) << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

// One row a track, named as the files are (or would be) written.
std::string trackRows(const SplitPlan& split, const GenerationOptions& options)
{
    const std::vector<std::string> names = trackNames(split.plan, options);
    std::string lines;
    for (int k = 0; k < split.doc->trackCount; ++k) {
        auto row = trackRow(*split.doc, k);
        row[0] = names[static_cast<size_t>(k)];
        lines += rowLine(row);
        lines += '\n';
    }
    return lines;
}

} // namespace

int runSplitWithProgress(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
                         bool showProgress)
{
    SplitArgs args;
    if (const auto complaint = parseSplitArgs(argv, args))
        return usageError(err, *complaint);
    SplitPlan split;
    if (const int status = planSplit(args, split, err); status != kExitOk)
        return status;
    if (!args.dryRun) {
        if (const int status = writeSplit(args, split, err, showProgress); status != kExitOk)
            return status;
    }
    out << trackRows(split, args.files.generation);
    return kExitOk;
}

int runSplit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return runSplitWithProgress(args, out, err, ::isatty(STDERR_FILENO) == 1);
}

} // namespace qs::cli
