/*
 * Turns the play module's entry into a channel. The build may define where it put
 * libquillstone-play.so, and the returned pointer owns what the entry makes.
 */
#include "cli/PlayModule.h"

#include "cli/Module.h"

namespace qs::cli {

std::unique_ptr<MciChannel> loadPlayChannel(std::string& error)
{
#ifdef QS_PLAY_MODULE_BUILT_AT
    const std::string builtAt = QS_PLAY_MODULE_BUILT_AT;
#else
    const std::string builtAt;
#endif
    const auto entry =
        reinterpret_cast<PlayChannelEntry>(loadModuleEntry("libquillstone-play.so", builtAt, kPlayChannelEntry, error));
    if (entry == nullptr)
        return nullptr;
    return std::unique_ptr<MciChannel>(entry());
}

} // namespace qs::cli
