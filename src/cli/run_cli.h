#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace tav::cli {

// Runs one session from command-line arguments (without the program name); returns the exit
// status: 0 every step succeeded, 1 a step failed, 2 the command line is wrong, 3 a piece
// failed.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tav::cli
