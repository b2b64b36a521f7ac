#pragma once
// The FLAC encoder lives in a module of its own (libquillstone-flac.so, with
// libsndfile behind it), loaded only when a split writes FLAC.

#include "export/FlacEncoder.h"

#include <string>

namespace qs::cli {

// The module's one entry point, by this name: a new encoder on each call.
inline constexpr const char* kFlacEncoderEntry = "quillstone_flac_encoder";
using FlacEncoderEntry = FlacEncoder* (*)();

// Encoders made by the module, or nothing with the reason in error (the
// module missing or broken). Found as the play module is (cli/Module.h).
FlacEncoderFactory loadFlacEncoders(std::string& error);

} // namespace qs::cli
