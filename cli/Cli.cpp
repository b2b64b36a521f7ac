/*
 * Turns a command line, given without the program name, into one command's run and an exit status,
 * and holds the usage and help texts that the commands print. runCli calls dispatch inside a try
 * block, so any std::exception a command throws becomes a one-line message and exit 1. After a
 * normal return, runCli flushes the output stream and treats a failed flush as a failure. dispatch
 * answers --help and --version only when they stand alone, and hands every other first word, with
 * the words after it, to that command's function.
 */
#include "cli/Cli.h"

#include "core/Version.h"

#include <cerrno>
#include <exception>
#include <new>
#include <unistd.h>
#include <cstring>
#include <ostream>

namespace qs::cli {

// Returns a string literal, so the pointer stays valid for the whole run and fetching it allocates
// nothing. Usage errors print it, and helpText begins with it.
const char* usageText()
{
    return "usage: quillstone-cli info FILE\n"
           "       quillstone-cli scan FILE [--zero-level N]\n"
           "       quillstone-cli split FILE [--zero-level N] [--break S]... [--offset S=MS]... [--out DIR] [--dry-run]\n"
           "                            [--overwrite | --only-missing] [TRACK FILE OPTIONS]\n"
           "       quillstone-cli split FILE --find [FIND OPTIONS] [--out DIR] [--dry-run] [--overwrite | --only-missing]\n"
           "                            [TRACK FILE OPTIONS]\n"
           "       quillstone-cli split FILE --import FILE2 [--out DIR] [--dry-run] [--overwrite | --only-missing]\n"
           "                            [TRACK FILE OPTIONS]\n"
           "       quillstone-cli find FILE [--tracks N] [--preset vinyl|tape|live] [--min-gap S] [--min-track S]\n"
           "                           [--threshold DB] [--durations M:SS,... | --import-durations FILE3]\n"
           "       quillstone-cli find FILE --import FILE2\n"
           "       quillstone-cli cue FILE [--break S]... [--offset S=MS]... [--labels]\n"
           "       quillstone-cli cue FILE --find [FIND OPTIONS] [--labels]\n"
           "       quillstone-cli cue FILE --import FILE2 [--labels]\n"
           "       quillstone-cli play FILE [--from S] [--to-break] [--break S]... [--offset S=MS]...\n"
           "       quillstone-cli --help\n"
           "       quillstone-cli --version\n"
           "  TRACK FILE OPTIONS: [--format wav|flac] [--flac-level 0..8] [--names PATTERN] [--portable-names]\n"
           "                      [--album TEXT] [--album-artist TEXT] [--date TEXT] [--genre TEXT] [--title N=TEXT]...\n";
}

// Unlike usageText, this builds a std::string, so it allocates; only the --help path uses it.
std::string helpText()
{
    std::string text = usageText();
    text += "\n"
            "Cuts one long PCM WAV recording into track files, as the quillstone window does.\n"
            "\n"
            "commands:\n"
            "  info   print the recording's format, as the window's \"File Details\" shows it\n"
            "  scan   print each second, tab-separated: Position, S (X when silent), Offset, B (B at a break)\n"
            "  split  print each track (File Name, Start, End, Length) and write the tracks unless --dry-run;\n"
            "         track files already there are replaced with --overwrite; with --only-missing each one that\n"
            "         already holds exactly its track is kept and the others are written (after a stopped split)\n"
            "  play   play from second S, to the next break with --to-break, printing the position each tick\n"
            "  find   propose cuts from the audio, one line each: time, break second, offset ms, gap start, gap end,\n"
            "         gap or valley; split --find cuts there. --durations (the sleeve's track lengths, or\n"
            "         --import-durations a track list ending each line in m:ss) cuts where the lengths fit best and\n"
            "         prints each track's sleeve and found length on stderr; split --find writes nothing and exits 1\n"
            "         when it cannot give the --tracks or the lengths asked for (find and cue print their best)\n"
            "  cue    print the tracks as a cue sheet (INDEX on the 1/75 s grid, and a cut between its steps to the\n"
            "         millisecond in REM QUILLSTONE_CUT; at most 99 tracks), or with --labels as a label file: start,\n"
            "         end (seconds, six decimals) and label (the title, empty for none), tab-separated\n"
            "  --import FILE2  with split, find or cue: the break points of a cue sheet, a label file or a list of\n"
            "         times (h:mm:ss.sss, m:ss.sss or seconds, one a line), instead of --break, --offset or --find;\n"
            "         with split also the titles and performers of its tracks\n"
            "\n"
            "track file options (split):\n"
            "  --format wav|flac  WAV (the default) or FLAC, which holds integer samples of 8 to 24 bits only;\n"
            "         --flac-level 0..8 its compression (5)\n"
            "  --names PATTERN  name the tracks %n (number, 01), %t (title, else Track nn), %p (performer, else\n"
            "         the album artist), %a (album), %% (a %); the extension follows; / and control characters\n"
            "         become _, and with --portable-names also \\ : ? * \" < > |, trailing spaces and dots go, a device\n"
            "         name of Windows (CON, LPT1, ...) gets _ and case is ignored; a repeated name gets (2), (3), ...\n"
            "  --album, --album-artist, --date, --genre TEXT, --title N=TEXT (track N from 1, over an imported\n"
            "         title): tags in every track, a LIST INFO chunk in WAV, Vorbis comments in FLAC\n"
            "\n"
            "exit status:\n"
            "  0      success\n"
            "  1      the file could not be loaded, written or played (the message on stderr)\n"
            "  2      a usage error (a short usage on stderr)\n"
            "  128+N  signal N stopped a split: 130 SIGINT, 143 SIGTERM, 129 SIGHUP\n";
    return text;
}

namespace {

// Sends the whole of text to standard error with write(2). It loops because one write may take
// only part of the text, advancing past what was taken.
void writeAll(const char* text)
{
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        // A call interrupted by a signal before writing anything is simply retried with the same
        // text.
        if (n < 0 && errno == EINTR)
            continue;
        // On a zero-byte write or any other error it stops quietly: this is already the error
        // path, so there is nowhere left to report to.
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

// Writes to descriptor 2, not to the err stream given to runCli, so a caller that captures err
// does not see this message. The three separate writes avoid building a joined string.
void failedOnException(const std::exception& e)
{
    writeAll("quillstone-cli: ");
    // The pointer form of dynamic_cast yields null rather than throwing when e is some other
    // exception. A bad_alloc gets fixed text instead of its implementation-defined what().
    writeAll(dynamic_cast<const std::bad_alloc*>(&e) != nullptr ? "out of memory" : e.what());
    writeAll("\n");
}

namespace {

int dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // With no words at all, the usage goes to err and the status is 2.
    if (args.empty()) {
        err << usageText();
        return kExitUsage;
    }
    // The command's function gets the words after the command as a copy, so its own arguments
    // start at index 0.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const std::string& command = args.front();
    // --help counts only on its own. For example, "--help info" falls through every match below
    // and is reported as the unknown command '--help' with status 2.
    if (rest.empty() && command == "--help") {
        out << helpText();
        return kExitOk;
    }
    if (rest.empty() && command == "--version") {
        out << "quillstone-cli " << kVersion << '\n';
        return kExitOk;
    }
    // Command names are matched exactly and are case-sensitive.
    if (command == "info")
        return runInfo(rest, out, err);
    if (command == "scan")
        return runScan(rest, out, err);
    if (command == "split")
        return runSplit(rest, out, err);
    if (command == "play")
        return runPlay(rest, out, err);
    if (command == "find")
        return runFind(rest, out, err);
    if (command == "cue")
        return runCue(rest, out, err);
    err << "quillstone-cli: unknown command '" << command << "'\n" << usageText();
    return kExitUsage;
}

} // namespace

// Entry point for the binary and for in-process tests. The out and err streams are the caller's;
// nothing here writes to std::cout directly.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    int status = kExitOk;
    try {
        status = dispatch(args, out, err);
    } catch (const std::exception& e) {
        // Memory ran out (bad_alloc) or a library threw: a message and exit
        // 1, never "terminate called". The handler allocates nothing: the
        // text goes straight to the descriptor, as a signal handler writes.
        failedOnException(e);
        return kExitFailed;
    }
    // What was printed must have arrived: output cut short by a full disk or
    // a closed pipe is a failure, never an exit 0. errno is the failed
    // write's, whether it failed now or when the text went out.
    out.flush();
    if (!out) {
        // errno is read before anything is written to err, because that write could change it.
        const int error = errno;
        // When errno is 0, the colon and the reason are left out, so the line ends after
        // "written".
        err << "quillstone-cli: the output could not be written" << (error != 0 ? ": " : "")
            << (error != 0 ? std::strerror(error) : "") << '\n';
        // A command's own failure status is kept. Only a success becomes 1, so a usage error with
        // broken output still exits 2.
        return status == kExitOk ? kExitFailed : status;
    }
    return status;
}

} // namespace qs::cli
