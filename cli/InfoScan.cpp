#include "cli/Cli.h"
#include "cli/CliLoad.h"

#include <ostream>

namespace qs::cli {

int runInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1 || args[0].starts_with("--"))
        return usageError(err, "info takes exactly one FILE");
    Headless h;
    if (!openFile(h, args[0], 200, err))
        return kExitFailed;
    out << h.ui.labelText(LabelId::Label9) << '\n';
    return kExitOk;
}

int runScan(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string file;
    int zeroLevel = 200;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--zero-level") {
            if (i + 1 >= args.size())
                return usageError(err, "--zero-level needs a value");
            const auto level = parseInt(args[++i], 0, 2000);
            if (!level)
                return usageError(err, "--zero-level takes a whole number from 0 to 2000");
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
    Headless h;
    if (!openFile(h, file, zeroLevel, err))
        return kExitFailed;
    std::string text;
    for (int row = 1; row < h.session.doc.secondRowCount; ++row) {
        text += rowLine(h.ui, GridId::StringGrid1, row);
        text += '\n';
    }
    out << text;
    return kExitOk;
}

} // namespace qs::cli
