#pragma once
// Texts of the message boxes the document logic shows.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace qs::msg {

inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kCannotOpen = "Can not open the file";
inline constexpr const char* kNotWav = "The file is not WAV file.";
inline constexpr const char* kFormatRefused =
    "This audio format cannot be cut. Quillstone cuts uncompressed WAV files only: "
    "integer PCM of 8, 16, 24 or 32 bits, or IEEE float of 32 or 64 bits.";
// An RF64 or BW64 file (container "RF64" or "BW64") whose ds64 chunk, where
// such a file keeps the sizes of its chunks, is missing, too short, larger
// than the file, or lacks the size of a chunk that needs it: whatever its
// samples are, the file cannot be read as what it claims.
inline std::string ds64Damaged(const std::string& container)
{
    return "This " + container + " file cannot be cut: its ds64 chunk is missing or damaged, so the sizes of its "
           "chunks and of its audio are unknown.";
}
inline constexpr const char* kTooLong =
    "This recording is longer than 100000 seconds (27:46:40), more than Quillstone can list. "
    "Split it into shorter files first.";
inline constexpr const char* kBreakTitle = "Break Point";
inline constexpr const char* kBreakOnFirstSecond =
    "A break point cannot be set on the first second: the first track always starts there.";
inline constexpr const char* kTooManyBreaks =
    "No more break points can be set: a recording can have at most 9998.";

// A note, not a refusal, shown once when a RIFF file over 4 GiB is loaded whose
// data size field could not hold the audio's length (WaveInfo's
// sizeBeyondHeader): declared is its dataSize, holds its audioBytes.
inline constexpr const char* kSizeBeyondHeaderTitle = "Audio Size";
inline std::string sizeBeyondHeader(const std::string& path, uint64_t declared, int64_t holds)
{
    return "The header of " + path + " gives the audio a size of " + std::to_string(declared) +
           " bytes, but the file holds " + std::to_string(holds) +
           " bytes of audio: Quillstone reads it to the end of the file.";
}

// The file under the recording's path is no longer the one that was loaded,
// or that one was written to since: nothing of it is read as the recording.
inline std::string recordingChanged(const std::string& path)
{
    return "The file " + path + " has changed since it was loaded: it no longer holds the same audio. Open it again.";
}

// The audio ended before the header's end while it was read: the file was cut
// short (or rewritten) meanwhile. Missing bytes are never taken for silence.
inline std::string changedWhileRead(const std::string& path)
{
    return "The file " + path + " has changed while it was read: its audio ends before its header says. Open it again.";
}

// A read of the recording failed: the file is unreadable, whatever it holds.
inline std::string cannotRead(const std::string& path, int error)
{
    return "Can not read the file " + path + ": " + std::strerror(error != 0 ? error : EIO);
}

} // namespace qs::msg
