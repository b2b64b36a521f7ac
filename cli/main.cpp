/*
 * Runs runCli on the arguments after the program name; its result becomes the exit status.
 */
#include "cli/Cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return qs::cli::runCli(args, std::cout, std::cerr);
}
