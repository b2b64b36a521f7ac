/*
 * Loads the FLAC module at run time and wraps its entry point as an encoder factory.
 */
#include "cli/FlacModule.h"

#include "cli/Module.h"

namespace qs::cli {

FlacEncoderFactory loadFlacEncoders(std::string& error)
{
#ifdef QS_FLAC_MODULE_BUILT_AT
    const std::string builtAt = QS_FLAC_MODULE_BUILT_AT;
#else
    const std::string builtAt;
#endif
    const auto entry =
        reinterpret_cast<FlacEncoderEntry>(loadModuleEntry("libquillstone-flac.so", builtAt, kFlacEncoderEntry, error));
    // An empty factory, with error filled in by loadModuleEntry.
    if (entry == nullptr)
        return {};
    return [entry] { return std::unique_ptr<FlacEncoder>(entry()); };
}

} // namespace qs::cli
