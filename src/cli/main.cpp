#include <iostream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "platform/posix_files.h"

int main(int argc, char** argv) {
    tav::InstallFileSystem(&tav::platform::SystemFiles());
    std::vector<std::string> args(argv + 1, argv + argc);
    return tav::cli::RunCli(args, std::cout, std::cerr);
}
