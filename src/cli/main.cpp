#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "cli/fd_stream.h"
#include "cli/run_cli.h"
#include "platform/posix_files.h"

int main(int argc, char** argv) {
    // A closed pipe makes a write fail with EPIPE instead of ending the session in the middle
    // of a piece.
    std::signal(SIGPIPE, SIG_IGN);
    tav::InstallFileSystem(&tav::platform::SystemFiles());
    std::vector<std::string> args(argv + 1, argv + argc);
    tav::cli::FdStreamBuf outBuffer(1);
    tav::cli::FdStreamBuf errBuffer(2);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    err.setf(std::ios::unitbuf);
    const int status = tav::cli::RunCli(args, out, err, ::isatty(2) == 1);
    out.flush();
    err.flush();
    return tav::cli::StatusAfterOutput(status, outBuffer, errBuffer);
}
