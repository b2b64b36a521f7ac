#pragma once
// Modules quillstone-cli loads only for the command that needs them, so that
// the others start without SDL2 and libsndfile: libquillstone-play.so for
// `play`, libquillstone-flac.so for `split --format flac`.

#include <string>

namespace qs::cli {

// The entry point `symbol` of the module fileName, found beside the program,
// in ../lib/quillstone/ from it, or at builtAt (where the build put it; may be
// empty), loaded for the rest of the run. Nothing, with the reason in error,
// when the module is missing or broken.
void* loadModuleEntry(const std::string& fileName, const std::string& builtAt, const char* symbol,
                      std::string& error);

} // namespace qs::cli
