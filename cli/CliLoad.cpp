/*
 * Helpers shared by the commands: loading a recording into a document, parsing bounded whole
 * numbers, and checking each option word against one table of every command's options. It also
 * formats usage errors and tab-separated grid rows. The option check relies on the caller passing
 * the same seen list for the whole scan of one command's arguments.
 */
#include "cli/CliLoad.h"

#include "cli/Cli.h"
#include "core/document/Recording.h"
#include "core/text/Paths.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <ostream>

namespace qs::cli {

// Makes the path absolute, falling back to the path as given if that fails, and records it and its
// folder in the document. It then loads with breaks not kept and silence measured only if asked.
// Returns whether the load succeeded; on failure the loader's message goes to err.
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

// The whole text must be the number. from_chars stops at the first non-digit, so "12x" leaves ptr
// short of end and is refused. A leading '+' or space is refused too, and a value beyond int sets
// ec. With bounds 0..8, "5" gives 5 and "9" gives nullopt.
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

namespace {

// takesValue means the next word is this option's value; repeatable options may appear more than
// once.
struct KnownOption {
    std::string_view name;
    bool takesValue;
    bool repeatable;
    std::string_view valueName; // what "needs a ..." asks for
};

// Every command's options, so that none is taken for another's value.
constexpr KnownOption kKnownOptions[] = {
    {"--zero-level", true, false, "value"},  {"--break", true, true, "value"},
    {"--offset", true, true, "value"},       {"--out", true, false, "value"},
    {"--dry-run", false, false, ""},         {"--overwrite", false, false, ""},
    {"--find", false, false, ""},            {"--import", true, false, "file"},
    {"--tracks", true, false, "value"},      {"--preset", true, false, "value"},
    {"--min-gap", true, false, "value"},     {"--min-track", true, false, "value"},
    {"--threshold", true, false, "value"},   {"--durations", true, false, "value"},
    {"--import-durations", true, false, "file"}, {"--format", true, false, "value"},
    {"--flac-level", true, false, "value"},  {"--names", true, false, "value"},
    {"--portable-names", false, false, ""},  {"--album", true, false, "value"},
    {"--album-artist", true, false, "value"}, {"--date", true, false, "value"},
    {"--genre", true, false, "value"},       {"--title", true, true, "value"},
    {"--labels", false, false, ""},          {"--from", true, false, "value"},
    {"--to-break", false, false, ""},        {"--help", false, false, ""},
    {"--version", false, false, ""},
};

// Linear exact-match search. Values, file names and unknown options all give null.
const KnownOption* knownOption(const std::string& text)
{
    for (const KnownOption& option : kKnownOptions)
        if (option.name == text)
            return &option;
    return nullptr;
}

} // namespace

// Returns the complaint for in[i], or nullopt when there is none, including when in[i] is not a
// known option at all. For example, "--out --dry-run" gives "--out needs a value", because a known
// option is never taken as a value. An unknown "--x" is accepted as a value.
std::optional<std::string> optionRepeatOrMissingValue(const std::vector<std::string>& in, size_t i,
                                                      std::vector<std::string>& seen)
{
    const std::string& text = in[i];
    const KnownOption* option = knownOption(text);
    if (option == nullptr)
        return std::nullopt;
    // Only non-repeatable options are recorded in seen, so any number of --break, --offset or
    // --title words pass.
    if (!option->repeatable) {
        if (std::find(seen.begin(), seen.end(), text) != seen.end())
            return givenTwice(text);
        seen.push_back(text);
    }
    // The option may be the last word, with nothing after it to serve as its value.
    if (option->takesValue && (i + 1 >= in.size() || knownOption(in[i + 1]) != nullptr))
        return text + " needs a " + std::string(option->valueName);
    return std::nullopt;
}

// Returns 2 so that callers can write return usageError(...).
int usageError(std::ostream& err, const std::string& what)
{
    err << "quillstone-cli: " << what << '\n' << usageText();
    return kExitUsage;
}

// Joins the cells with tabs, with no trailing tab and no newline. An empty row gives an empty
// string.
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
