#include "cli/Import.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace qs::cli {

namespace {

// Far more than 9998 break points with long titles; a larger file is surely
// a recording or an archive named by mistake, not read whole into memory.
constexpr std::streamoff kMaxImportBytes = 16 << 20;

} // namespace

std::optional<std::string> takeImportOption(const std::vector<std::string>& in, size_t& i,
                                            std::optional<std::string>& path)
{
    if (i + 1 >= in.size() || in[i + 1].empty())
        return "--import needs a file";
    if (path)
        return "--import is given twice";
    path = in[++i];
    return std::nullopt;
}

std::optional<BreakPointImport> readImport(const Document& doc, const std::string& path, std::ostream& err)
{
    const auto fail = [&](const std::string& what) {
        err << "quillstone-cli: " << path << ": " << what << '\n';
        return std::nullopt;
    };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return fail("is a folder: give a cue sheet, a label file or a list of times");
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(std::string("cannot be opened: ") + std::strerror(errno != 0 ? errno : ENOENT));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0)
        return fail("cannot be read");
    if (size > kMaxImportBytes)
        return fail("is too large to be a cue sheet, a label file or a list of times");
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), size);
    if (in.gcount() != size)
        return fail(std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EIO));
    // A recording or any other binary file holds zero bytes; no text does.
    if (text.find('\0') != std::string::npos)
        return fail("is not a text file: give a cue sheet, a label file or a list of times");
    BreakPointImport imported = importBreakPoints(text, doc);
    if (!imported.ok())
        return fail(imported.error);
    return imported;
}

} // namespace qs::cli
