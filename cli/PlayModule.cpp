#include "cli/PlayModule.h"

#include <dlfcn.h>
#include <filesystem>
#include <vector>

namespace qs::cli {

namespace {

std::vector<std::filesystem::path> candidates()
{
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        paths.push_back(self.parent_path() / "libquillstone-play.so");
        paths.push_back(self.parent_path().parent_path() / "lib" / "quillstone" / "libquillstone-play.so");
    }
#ifdef QS_PLAY_MODULE_BUILT_AT
    paths.emplace_back(QS_PLAY_MODULE_BUILT_AT);
#endif
    return paths;
}

} // namespace

std::unique_ptr<MciChannel> loadPlayChannel(std::string& error)
{
    error = "libquillstone-play.so was not found";
    for (const std::filesystem::path& path : candidates()) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            continue;
        // Kept loaded for the rest of the run: the channel's code lives there.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = ::dlerror();
            error = why != nullptr ? why : path.string() + " could not be loaded";
            continue;
        }
        const auto entry = reinterpret_cast<PlayChannelEntry>(::dlsym(module, kPlayChannelEntry));
        if (entry == nullptr) {
            error = path.string() + " has no " + kPlayChannelEntry;
            continue;
        }
        return std::unique_ptr<MciChannel>(entry());
    }
    return nullptr;
}

} // namespace qs::cli
