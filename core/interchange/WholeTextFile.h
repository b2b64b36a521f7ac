#pragma once
// The small text files that travel beside a recording: a cue sheet, a label
// file or a list of times read whole, and one written so that it never
// half-exists.

#include <string>
#include <string_view>

namespace qs {

struct TextFile {
    std::string text;
    // Why there is no text, without the path (the caller names it): "is a
    // folder: ...", "is not a regular file: ...", "cannot be opened:
    // <reason>", "cannot be read: <reason>", "is too large to be ...", "is
    // not a text file: ...". Empty when read.
    std::string error;
    bool ok() const { return error.empty(); }
};

// Reads a cue sheet, label file or list of times whole. Only a regular file
// is read: a FIFO, a socket, a terminal or a device (/dev/stdin, a shell's
// <(...)) is refused at once with "is not a regular file: ...", never waited
// on. A file of more than 16 MiB, or one holding a zero byte, is surely a
// recording or some other file chosen by mistake, and is refused unread.
TextFile readBreakPointFile(const std::string& path);

// Writes text as path: into a new hidden file in path's folder (named
// ".quillstone-" and ten random letters or digits, whatever path's name), flushed to
// the disk, then renamed over path, so that path holds either all it held
// or all of text, whatever happens meanwhile. A link at path is replaced,
// never followed. Returns why it failed (the system's text for the error),
// empty when written; a failure leaves nothing behind.
std::string writeFileAtomically(const std::string& path, std::string_view text);

} // namespace qs
