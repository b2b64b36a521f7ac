#pragma once
// Every command string playback sends, and the title of the box that shows
// its failure. The device is always the one opened under the alias "wfile".

#include <cstdint>
#include <optional>
#include <string>

namespace qs::mci {

// The bytes of a file that hold its audio, for a file whose header cannot say
// where they end: a RIFF file over 4 GiB whose 32-bit data size wrapped. The
// load has walked its header and knows; the device then reads these bytes as
// headerless samples in the format the header gives, and walks nothing.
struct AudioBytes {
    int64_t first = 0; // file offset of the first audio byte
    int64_t count = 0; // audio bytes from there
};

inline constexpr const char* kSetTimeFormat = "set wfile time format ms";
inline constexpr const char* kStatusMode = "status wfile mode";
inline constexpr const char* kStatusPosition = "status wfile position";
inline constexpr const char* kClose = "close wfile";

// The path travels in double quotes with '"' and '\' escaped by a '\', so
// blanks, quotes and the words "type" and "alias" inside it stay part of it.
// With audio: "... alias wfile audio FIRST COUNT".
std::string openCommand(const std::string& path, const std::optional<AudioBytes>& audio = std::nullopt);
// "play wfile from A", with " to B" only when endMs is not 0 (0 = to the end).
std::string playCommand(int startMs, int endMs);

inline constexpr const char* kErrorToOpen = "Error to open";
inline constexpr const char* kErrorToSetTime = "Error to set time";
inline constexpr const char* kErrorToPlay = "Error to play";
inline constexpr const char* kErrorToGetMode = "Error to get mode";
inline constexpr const char* kErrorToClose = "Error to close";
inline constexpr const char* kErrorToGetPosition = "Error to get position";

// The mode query's answer once a play has ended.
inline constexpr const char* kModeStopped = "stopped";

} // namespace qs::mci
