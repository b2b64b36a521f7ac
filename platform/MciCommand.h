#pragma once
// Splitting a command string into its words, once, before any verb looks at it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::platform {

struct CommandWord {
    std::string text;
    bool quoted = false; // a quoted word is never taken for a keyword
};

// Words separated by blanks (spaces and tabs). A word that starts with a
// double quote runs to the next unescaped double quote; inside it a backslash
// takes the following character literally (\" is a quote, \\ a backslash).
// Nothing when a quote is left open or a quoted word runs straight into
// another character (e.g. "a"b).
std::optional<std::vector<CommandWord>> splitCommand(std::string_view command);

// Keywords compare without regard to case; a quoted word never matches one.
bool isKeyword(const CommandWord& word, std::string_view keyword);

} // namespace qs::platform
