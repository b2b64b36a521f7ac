/*
 * Takes the --import option and reads the named file's break points against the loaded recording.
 * Each failure goes to err prefixed with the path.
 */
#include "cli/Import.h"

#include "core/interchange/WholeTextFile.h"

#include <ostream>

namespace qs::cli {

std::optional<std::string> takeImportOption(const std::vector<std::string>& in, size_t& i,
                                            std::optional<std::string>& path)
{
    // An empty next argument counts as missing. A missing value is reported before a repeat.
    if (i + 1 >= in.size() || in[i + 1].empty())
        return "--import needs a file";
    if (path)
        return "--import is given twice";
    path = in[++i];
    return std::nullopt;
}

std::optional<BreakPointImport> readImport(const Document& doc, const std::string& path, std::ostream& err)
{
    // Writes the complaint and yields nothing, converted to an empty optional import.
    const auto fail = [&](const std::string& what) {
        err << "quillstone-cli: " << path << ": " << what << '\n';
        return std::nullopt;
    };
    const TextFile file = readBreakPointFile(path);
    if (!file.ok())
        return fail(file.error);
    BreakPointImport imported = importBreakPoints(file.text, doc);
    if (!imported.ok())
        return fail(imported.error);
    return imported;
}

} // namespace qs::cli
