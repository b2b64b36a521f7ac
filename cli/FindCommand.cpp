#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "cli/Find.h"
#include "cli/Import.h"
#include "core/text/TimeTexts.h"

#include <ostream>

namespace qs::cli {


// One line per proposed cut, in time order, tab-separated: the cut's time,
// its break second, its offset in ms, the gap's start and end, and "gap" or
// "valley". Times in seconds with three decimals.
int runFind(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string file;
    FindOptions options;
    int zeroLevel = kZeroLevelDefault;
    std::optional<std::string> importPath;
    std::vector<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (const auto complaint = optionRepeatOrMissingValue(args, i, seen))
            return usageError(err, *complaint);
        if (isFindOption(a)) {
            if (const auto complaint = takeFindOption(args, i, options))
                return usageError(err, *complaint);
        } else if (a == "--import") {
            if (const auto complaint = takeImportOption(args, i, importPath))
                return usageError(err, *complaint);
        } else if (a.starts_with("--")) {
            return usageError(err, "unknown option '" + a + "'");
        } else if (file.empty()) {
            file = a;
        } else {
            return usageError(err, "find takes one FILE");
        }
    }
    if (file.empty())
        return usageError(err, "find needs a FILE");
    if (importPath && options.any())
        return usageError(err, "--import gives the cuts itself: it takes none of the finder's options");
    const auto doc = makeDocument();
    if (!openFile(*doc, file, zeroLevel, err, false))
        return kExitFailed;
    if (importPath) {
        // The imported times in the proposal's lines, the gap being the time
        // itself; a time that leaves the first track where it starts is no cut.
        const auto imported = readImport(*doc, *importPath, err);
        if (!imported)
            return kExitFailed;
        std::string text;
        for (const ImportedTime& t : imported->times) {
            if (t.at.second == 0 && t.at.offsetMs == 0)
                continue;
            text += decimalSeconds(t.time) + '\t' + std::to_string(t.at.second) + '\t' + std::to_string(t.at.offsetMs) +
                    '\t' + decimalSeconds(t.time) + '\t' + decimalSeconds(t.time) + "\timport\n";
        }
        out << text;
        return kExitOk;
    }
    const auto cuts = proposeCuts(*doc, options, err);
    if (!cuts)
        return kExitFailed;
    std::string text;
    for (const ProposedCut& c : *cuts) {
        const BreakAt b = cutToBreak(c.time);
        text += decimalSeconds(c.time) + '\t' + std::to_string(b.second) + '\t' + std::to_string(b.offsetMs) + '\t' +
                decimalSeconds(c.gapStart) + '\t' + decimalSeconds(c.gapEnd) + '\t' + (c.kind == CutKind::Gap ? "gap" : "valley") +
                '\n';
    }
    out << text;
    return kExitOk;
}

} // namespace qs::cli
