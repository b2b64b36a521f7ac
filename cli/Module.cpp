/*
 * Finds a shared module and returns an entry symbol from it. candidates lists the places to look,
 * in the order they are tried. loadModuleEntry walks them, skips files that are absent, and
 * returns the entry from the first path where both dlopen and dlsym succeed.
 */
#include "cli/Module.h"

#include <dlfcn.h>
#include <filesystem>
#include <vector>

namespace qs::cli {

namespace {

// The order is: beside the executable, then ../lib/quillstone/ from it, then builtAt. If
// /proc/self/exe cannot be read, only builtAt remains, and if that is empty too the list is empty.
std::vector<std::filesystem::path> candidates(const std::string& fileName, const std::string& builtAt)
{
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        paths.push_back(self.parent_path() / fileName);
        paths.push_back(self.parent_path().parent_path() / "lib" / "quillstone" / fileName);
    }
    if (!builtAt.empty())
        paths.emplace_back(builtAt);
    return paths;
}

} // namespace

void* loadModuleEntry(const std::string& fileName, const std::string& builtAt, const char* symbol,
                      std::string& error)
{
    // Set first so that an empty list, or files that are all missing, still leave a reason. Each
    // later failure overwrites it, so the caller sees the last path tried.
    error = fileName + " was not found";
    for (const std::filesystem::path& path : candidates(fileName, builtAt)) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            continue;
        // Kept loaded for the rest of the run: what the entry makes lives there.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = ::dlerror();
            // dlerror may give null, so the fallback names the path instead.
            error = why != nullptr ? why : path.string() + " could not be loaded";
            continue;
        }
        if (void* entry = ::dlsym(module, symbol))
            return entry;
        error = path.string() + " has no " + symbol;
    }
    return nullptr;
}

} // namespace qs::cli
