#include <unistd.h>

#include <csignal>

#include "platform/program_start.h"

namespace tav::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareStandardStreams() {
    // A closed pipe makes a write fail with EPIPE instead of ending the session in the middle
    // of a piece.
    std::signal(SIGPIPE, SIG_IGN);
}

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

}  // namespace tav::platform
