#pragma once
// quillstone-cli run in-process, as the CLI tests drive it.

#include "cli/Cli.h"

#include <sstream>
#include <string>
#include <vector>

namespace qs::test {

// What a command printed and the status it ended with.
struct Outcome {
    int status;
    std::string out, err;
};

// runCli over args (the command first).
inline Outcome run(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = cli::runCli(args, out, err);
    return {status, out.str(), err.str()};
}

} // namespace qs::test
