/*
 * Splits a command string into words and recognises keywords among them. splitCommand makes one
 * pass over the whole string and records each word with a flag saying whether it was quoted.
 * isKeyword then compares a word with a keyword, ignoring ASCII case. It refuses quoted words, so
 * a quoted path that spells a keyword never reads as one.
 */
#include "platform/MciCommand.h"

namespace qs::platform {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only the ASCII letters A to Z are folded; every other byte compares as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

std::optional<std::vector<CommandWord>> splitCommand(std::string_view command)
{
    std::vector<CommandWord> words;
    size_t i = 0;
    while (i < command.size()) {
        if (isBlank(command[i])) {
            ++i;
            continue;
        }
        CommandWord word;
        if (command[i] == '"') {
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < command.size()) {
                const char c = command[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < command.size())
                    word.text += command[i++];
                else
                    word.text += c;
            }
            // After the closing quote only a blank or the end may follow, so "a"b fails, while ""
            // gives an empty quoted word.
            if (!closed || (i < command.size() && !isBlank(command[i])))
                return std::nullopt;
        } else {
            while (i < command.size() && !isBlank(command[i]))
                word.text += command[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool isKeyword(const CommandWord& word, std::string_view keyword)
{
    // Comparing lengths first lets the loop index both strings alike.
    if (word.quoted || word.text.size() != keyword.size())
        return false;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (lower(word.text[i]) != lower(keyword[i]))
            return false;
    return true;
}

} // namespace qs::platform
