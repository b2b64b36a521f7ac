#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "cli/Edits.h"
#include "cli/Find.h"
#include "cli/Import.h"
#include "core/document/CutPlan.h"
#include "core/interchange/CueSheet.h"
#include "core/interchange/LabelFile.h"

#include <optional>
#include <ostream>

namespace qs::cli {

// The recording's cuts as a cue sheet on stdout, or with --labels as a label
// file. The cuts are those of a split with the same options, so the sheet
// names the very tracks the split writes; titles and performers come only
// from an imported cue sheet, label file or titled list of times.
int runCue(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string file;
    Edits edits;
    bool find = false;
    FindOptions findOptions;
    std::optional<std::string> importPath;
    bool labels = false;
    std::vector<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (const auto complaint = optionRepeatOrMissingValue(args, i, seen))
            return usageError(err, *complaint);
        if (isEditOption(a)) {
            if (const auto complaint = takeEditOption(args, i, edits))
                return usageError(err, *complaint);
        } else if (isFindOption(a)) {
            if (const auto complaint = takeFindOption(args, i, findOptions))
                return usageError(err, *complaint);
        } else if (a == "--find") {
            find = true;
        } else if (a == "--import") {
            if (const auto complaint = takeImportOption(args, i, importPath))
                return usageError(err, *complaint);
        } else if (a == "--labels") {
            labels = true;
        } else if (a.starts_with("--")) {
            return usageError(err, "unknown option '" + a + "'");
        } else if (file.empty()) {
            file = a;
        } else {
            return usageError(err, "cue takes one FILE");
        }
    }
    const bool edited = !edits.breaks.empty() || !edits.offsets.empty();
    if (file.empty())
        return usageError(err, "cue needs a FILE");
    if (importPath && (edited || find || findOptions.any()))
        return usageError(err, importConflict());
    if (find && edited)
        return usageError(err, "--find proposes the break points itself: it takes no --break or --offset");
    if (!find && findOptions.any())
        return usageError(err, "the finder's options go with --find");

    const auto doc = makeDocument();
    if (!openFile(*doc, file, kZeroLevelDefault, err, false))
        return kExitFailed;
    AlbumTexts texts;
    if (importPath) {
        const auto imported = readImport(*doc, *importPath, err);
        if (!imported)
            return kExitFailed;
        applyImport(*doc, *imported);
        texts = imported->albumTexts();
    }
    if (find) {
        const auto cuts = proposeCuts(*doc, findOptions, err);
        if (!cuts)
            return kExitFailed;
        applyCuts(*doc, cutTimes(*cuts), true);
    }
    const EditsResult result = applyEdits(*doc, edits);
    if (result.usage)
        return usageError(err, *result.usage);
    if (!result.refusals.empty()) {
        err << result.refusals.back() << '\n';
        return kExitFailed;
    }

    // A file that names an empty track would not read back: refused as a split is.
    if (const CutPlan plan = makeCutPlan(*doc); !plan.ok()) {
        err << plan.refusal << '\n';
        return kExitFailed;
    }
    if (labels) {
        out << labelFileText(*doc, texts.tracks);
        return kExitOk;
    }
    const CueSheetText cue = cueSheetText(*doc, texts);
    if (!cue.ok()) {
        err << "quillstone-cli: " << cue.refusal << " Give --labels for a label file, which has no such limit.\n";
        return kExitFailed;
    }
    out << cue.text;
    return kExitOk;
}

} // namespace qs::cli
