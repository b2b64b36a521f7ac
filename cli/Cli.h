#pragma once
// quillstone-cli as a function, so tests run it in-process.

#include <exception>
#include <iosfwd>
#include <string>
#include <vector>

namespace qs::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // the load or the work failed: the message box text on stderr
inline constexpr int kExitUsage = 2;  // bad arguments: a short usage on stderr

// args excludes the program name.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// One per command, called with the arguments after the command's name.
int runInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runScan(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runSplit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runFind(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runCue(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What runCli writes when an exception ends a command: "quillstone-cli: "
// and its text on stderr, through write(2), allocating nothing (after
// bad_alloc there may be nothing to allocate).
void failedOnException(const std::exception& e);

// The usage text of all commands.
const char* usageText();

// What --help prints: the usage, what each command does and the exit statuses.
std::string helpText();

} // namespace qs::cli
