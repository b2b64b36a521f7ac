// quillstone-cli --help and --version, and the man page against the usage.

#include "cli/Cli.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qs {
namespace {

using test::TempDir;

// The result of one run, in-process or through the binary: the exit status and everything written
// to stdout and stderr, kept as text so both kinds of run are compared in the same way.
struct CliRun {
    int status;
    std::string out, err;
};

// Runs the command line in process, with string streams in place of stdout and stderr, so no
// process starts and the status is exactly what runCli returns.
CliRun cli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = cli::runCli(args, out, err);
    return {status, out.str(), err.str()};
}

// Runs the built binary with args (already quoted for the shell) and stdout
// sent to stdoutPath, or a file of dir's when none is given.
CliRun binary(const TempDir& dir, const std::string& args, std::string stdoutPath = "")
{
    if (stdoutPath.empty())
        stdoutPath = (dir / "out").string();
    // The binary and both output paths sit in single quotes so that blanks in the temporary folder
    // survive the shell; args goes in as given, so callers quote it themselves. stderr always goes
    // to dir's "err".
    const std::string command = std::string("'") + QS_CLI_BINARY + "' " + args + " >'" + stdoutPath + "' 2>'" +
                                (dir / "err").string() + "'";
    // std::system returns a wait status, not an exit code: WEXITSTATUS means something only after
    // a normal exit, which WIFEXITED checks, so a run killed by a signal fails here.
    const int wait = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(wait)) << command;
    const auto read = [](const std::filesystem::path& path) {
        // Anything that is not a regular file, such as /dev/full, reads back as empty text and is
        // never opened.
        if (!std::filesystem::is_regular_file(path))
            return std::string();
        const auto bytes = test::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    return {WEXITSTATUS(wait), read(stdoutPath), read(dir / "err")};
}

// The exact --version answer, built from the same project version the build passes in.
const std::string kVersionLine = std::string("quillstone-cli ") + QS_PROJECT_VERSION + "\n";

std::string usageError(const std::string& what)
{
    // A usage failure prints the program's name, the complaint, then the whole usage text, all on
    // stderr.
    return "quillstone-cli: " + what + "\n" + cli::usageText();
}

TEST(CliHelp, AnswersAloneAndLeavesEveryOtherUseAsItWas)
{
    // --help and --version are answered only when they stand alone; anywhere else they are unknown
    // commands or options with status 2, and "-h" is no alias of --help.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } runs[] = {
        {{"--help"}, 0, cli::helpText(), ""},
        {{"--version"}, 0, kVersionLine, ""},
        {{}, 2, "", cli::usageText()},
        {{"--help", "info"}, 2, "", usageError("unknown command '--help'")},
        {{"--version", "--help"}, 2, "", usageError("unknown command '--version'")},
        {{"-h"}, 2, "", usageError("unknown command '-h'")},
        {{"info", "--help"}, 2, "", usageError("info takes exactly one FILE")},
        {{"scan", "--version"}, 2, "", usageError("unknown option '--version'")},
        {{"split", "--help"}, 2, "", usageError("unknown option '--help'")},
        {{"play", "--help"}, 2, "", usageError("unknown option '--help'")},
    };
    for (const auto& run : runs) {
        const std::string name = run.args.empty() ? "(none)" : run.args.front();
        const CliRun r = cli(run.args);
        EXPECT_EQ(r.status, run.status) << name;
        EXPECT_EQ(r.out, run.out) << name;
        EXPECT_EQ(r.err, run.err) << name;
    }
}

TEST(CliHelp, HelpIsTheUsageThenEachCommandAndEveryExitStatus)
{
    const std::string help = cli::helpText();
    // The help must begin with the usage byte for byte; after that, each command and exit status
    // must appear as an indented row, such as "\n  128+N  ".
    ASSERT_TRUE(help.starts_with(cli::usageText()));
    for (const char* line : {"\n  info   ", "\n  scan   ", "\n  split  ", "\n  play   ", "\n  0      ",
                             "\n  1      ", "\n  2      ", "\n  128+N  "})
        EXPECT_NE(help.find(line), std::string::npos) << '"' << line << "\" missing from:\n" << help;
}

TEST(CliHelp, TheBinaryAnswersOnStdout)
{
    const TempDir dir;
    const struct {
        const char* args;
        std::string out;
    } runs[] = {
        {"--help", cli::helpText()},
        {"--version", kVersionLine},
    };
    for (const auto& run : runs) {
        const CliRun r = binary(dir, run.args);
        EXPECT_EQ(r.status, 0) << run.args;
        EXPECT_EQ(r.out, run.out) << run.args;
        EXPECT_EQ(r.err, "") << run.args;
    }
}

TEST(CliHelp, AnAnswerThatCannotBeWrittenFails)
{
    // Every write to /dev/full fails with ENOSPC; where that device is missing, the test is
    // skipped so that it cannot pass without checking anything.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const TempDir dir;
    for (const char* args : {"--help", "--version"}) {
        // stdout goes to /dev/full while stderr still goes to dir's file, so the run must exit
        // with 1 and name the error.
        const CliRun r = binary(dir, args, "/dev/full");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err, "quillstone-cli: the output could not be written: No space left on device\n") << args;
    }
}

// Every command and option the usage shows, --help and --version as well,
// appear in the man page's source ("\-" is troff's hyphen).
TEST(ManPage, NamesEveryCommandAndOption)
{
    std::ifstream in(QS_MAN_PAGE);
    ASSERT_TRUE(in) << QS_MAN_PAGE;
    std::stringstream text;
    text << in.rdbuf();
    std::string page = text.str();
    // Erasing the backslash of each "\-" turns "\-\-help" into "--help"; the search resumes at the
    // hyphen just kept, which can never start another "\-".
    for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);

    std::vector<std::string> names = {"--help", "--version"};
    std::istringstream usage(cli::usageText());
    std::string word, previous;
    // The word after "quillstone-cli" is a command, expected as a ".B" line of its own; a word
    // starting with "[--" is an option, with the bracket dropped and the text cut at the first
    // ']', so "[--name]" gives "--name".
    while (usage >> word) {
        if (previous == "quillstone-cli")
            names.push_back(".B " + word + "\n");
        if (word.starts_with("[--")) {
            std::string option = word.substr(1);
            if (const size_t end = option.find(']'); end != std::string::npos)
                option.resize(end);
            names.push_back(option);
        }
        previous = word;
    }
    // More than six names means the usage gave at least five beyond the two fixed ones, so a parse
    // that found nothing cannot pass.
    ASSERT_GT(names.size(), 6u) << cli::usageText();
    for (const std::string& name : names)
        EXPECT_NE(page.find(name), std::string::npos) << '"' << name << "\" missing from " << QS_MAN_PAGE;
}

} // namespace
} // namespace qs
