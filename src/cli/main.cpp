/*
 * Runs the command line over buffered streams on descriptors 1 and 2, flushes both so that any
 * failed write is recorded, then lets StatusAfterOutput turn such a failure into the exit status.
 */
#include <ostream>
#include <string>
#include <vector>

#include "cli/fd_stream.h"
#include "cli/run_cli.h"
#include "platform/program_start.h"
#include "platform/system_files.h"

int main(int argc, char** argv) {
    tav::platform::PrepareStandardStreams();
    tav::InstallFileSystem(&tav::platform::SystemFiles());
    const std::vector<std::string> args = tav::platform::ProgramArguments(argc, argv);
    tav::cli::FdStreamBuf outBuffer(1);
    tav::cli::FdStreamBuf errBuffer(2);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    err.setf(std::ios::unitbuf);
    const int status = tav::cli::RunCli(args, out, err, tav::platform::IsTerminal(2));
    // Both are flushed here, before StatusAfterOutput reads their errors; draining in the
    // destructors would come too late to change the status.
    out.flush();
    err.flush();
    return tav::cli::StatusAfterOutput(status, outBuffer, errBuffer);
}
