#pragma once
// What a command-line program takes from its system at start: its arguments as UTF-8, and
// standard streams that pass bytes through unchanged.  Each system's file
// (posix_program_start.cpp, windows_program_start.cpp) defines these.
#include <string>
#include <vector>

namespace tav::platform {

// The arguments after the program's name, in UTF-8.  POSIX passes argv on as it is; Windows
// reads the UTF-16 command line, so that any name the operator types arrives whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard input, output and error write exactly the bytes given (no line-end translation),
// and a write to a closed pipe fails instead of ending the program.
void PrepareStandardStreams();

// Whether the descriptor is a terminal.
bool IsTerminal(int fd);

}  // namespace tav::platform
