#include "cli/CliLoad.h"

#include "cli/Cli.h"
#include "core/document/Recording.h"
#include "core/text/Paths.h"

#include <charconv>
#include <filesystem>
#include <ostream>

namespace qs::cli {

bool openFile(Document& doc, const std::string& path, int zeroLevel, std::ostream& err, bool measureSilence)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    doc.sourcePath = ec ? path : absolute.string();
    doc.sourceFolder = folderOf(doc.sourcePath);
    doc.zeroLevel = zeroLevel;
    doc.keepBreaksOnLoad = 0;
    LoadObserver observer;
    observer.measureSilence = measureSilence;
    const LoadResult result = loadRecording(doc, doc.sourcePath, observer);
    if (!result.loaded())
        err << result.message << '\n';
    return result.loaded();
}

std::optional<int> parseInt(const std::string& text, int min, int max)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<int> parseZeroLevel(const std::string& text)
{
    return parseInt(text, kZeroLevelMin, kZeroLevelMax);
}

std::string zeroLevelComplaint()
{
    return "--zero-level takes a whole number from " + std::to_string(kZeroLevelMin) + " to " +
           std::to_string(kZeroLevelMax);
}

int usageError(std::ostream& err, const std::string& what)
{
    err << "quillstone-cli: " << what << '\n' << usageText();
    return kExitUsage;
}

std::string rowLine(const GridRow& row)
{
    std::string line;
    for (size_t col = 0; col < row.size(); ++col) {
        if (col > 0)
            line += '\t';
        line += row[col];
    }
    return line;
}

} // namespace qs::cli
