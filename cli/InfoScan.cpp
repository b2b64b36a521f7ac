/*
 * The info and scan commands. info prints the loaded file's details. scan parses --zero-level,
 * loads with silence measured, and prints a tab-separated grid row per listed second.
 */
#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "core/document/FileDetails.h"

#include <ostream>

namespace qs::cli {

int runInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Exactly one argument, and it must not look like an option.
    if (args.size() != 1 || args[0].starts_with("--"))
        return usageError(err, "info takes exactly one FILE");
    const auto doc = makeDocument();
    if (!openFile(*doc, args[0], kZeroLevelDefault, err, false))
        return kExitFailed;
    out << fileDetailsText(*doc, true) << '\n';
    return kExitOk;
}

int runScan(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string file;
    int zeroLevel = kZeroLevelDefault;
    std::vector<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        if (const auto complaint = optionRepeatOrMissingValue(args, i, seen))
            return usageError(err, *complaint);
        if (args[i] == "--zero-level") {
            // No bounds check is needed: optionRepeatOrMissingValue has already complained when no
            // value follows.
            const auto level = parseZeroLevel(args[++i]);
            if (!level)
                return usageError(err, zeroLevelComplaint());
            zeroLevel = *level;
        } else if (args[i].starts_with("--")) {
            return usageError(err, "unknown option '" + args[i] + "'");
        } else if (file.empty()) {
            file = args[i];
        } else {
            return usageError(err, "scan takes one FILE");
        }
    }
    if (file.empty())
        return usageError(err, "scan needs a FILE");
    const auto doc = makeDocument();
    // Silence is measured here, unlike for info.
    if (!openFile(*doc, file, zeroLevel, err))
        return kExitFailed;
    std::string text;
    // Stops one short of secondRowCount: with 5 rows, seconds 0 to 3 are printed.
    for (int second = 0; second + 1 < doc->secondRowCount; ++second) {
        text += rowLine(secondRow(*doc, second));
        text += '\n';
    }
    out << text;
    return kExitOk;
}

} // namespace qs::cli
