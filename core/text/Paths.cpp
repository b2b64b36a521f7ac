/*
 * Splits a path at its last '/', with folderOf keeping that slash so the two halves join back into
 * the path, and rebuilds a folder as messages show it.
 */
#include "core/text/Paths.h"

namespace qs {

std::string folderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string fileNameOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string shownFolder(std::string_view folder)
{
    const bool absolute = folder.starts_with('/');
    std::string shown = absolute ? "/" : "";
    size_t begin = 0;
    // Runs until begin passes the size, so a last component without a closing slash is read:
    // "a//b/" yields a, empty, b and empty, and shows "a/b".
    while (begin <= folder.size()) {
        size_t end = folder.find('/', begin);
        if (end == std::string_view::npos)
            end = folder.size();
        const std::string_view part = folder.substr(begin, end - begin);
        if (!part.empty() && part != ".") {
            if (!shown.empty() && shown.back() != '/')
                shown += '/';
            shown += part;
        }
        begin = end + 1;
    }
    return shown.empty() ? "." : shown;
}

} // namespace qs
