#include "cli/Cli.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace qs::cli {

const char* usageText()
{
    return "usage: quillstone-cli info FILE\n"
           "       quillstone-cli scan FILE [--zero-level N]\n"
           "       quillstone-cli split FILE [--zero-level N] [--break S]... [--offset S=MS]... [--out DIR] [--dry-run]\n"
           "                            [--overwrite]\n"
           "       quillstone-cli play FILE [--from S] [--to-break] [--break S]... [--offset S=MS]...\n";
}

namespace {

int dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << usageText();
        return kExitUsage;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const std::string& command = args.front();
    if (command == "info")
        return runInfo(rest, out, err);
    if (command == "scan")
        return runScan(rest, out, err);
    if (command == "split")
        return runSplit(rest, out, err);
    if (command == "play")
        return runPlay(rest, out, err);
    err << "quillstone-cli: unknown command '" << command << "'\n" << usageText();
    return kExitUsage;
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const int status = dispatch(args, out, err);
    // What was printed must have arrived: output cut short by a full disk or
    // a closed pipe is a failure, never an exit 0. errno is the failed
    // write's, whether it failed now or when the text went out.
    out.flush();
    if (!out) {
        const int error = errno;
        err << "quillstone-cli: the output could not be written" << (error != 0 ? ": " : "")
            << (error != 0 ? std::strerror(error) : "") << '\n';
        return status == kExitOk ? kExitFailed : status;
    }
    return status;
}

} // namespace qs::cli
