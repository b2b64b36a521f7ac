/*
 * Gives the path back unchanged as the form to open.
 */
#include "platform/ShortPath.h"

namespace qs::platform {

std::string shortPath(const std::string& path)
{
    return path;
}

} // namespace qs::platform
