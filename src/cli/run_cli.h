#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace tav::cli {

// Runs one session from command-line arguments (without the program name); returns the exit
// status: 0 every step succeeded, 1 a step failed, 2 the command line is wrong, 3 a piece
// failed.  With errIsTerminal (standard error is a terminal), the long transfers of the
// download and read steps show a progress line there.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal = false);

}  // namespace tav::cli
