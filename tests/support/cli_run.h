#pragma once
// Runs tavwriter-cli in the test's own process and keeps what it printed.
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "support/temp_dir.h"

namespace tav::test {

struct CliRun {
    int status = 0;
    std::string out, err;
};

inline CliRun RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = cli::RunCli(args, out, err);
    return {status, out.str(), err.str()};
}

// The steps on the virtual Writer, working in dir; extra options go before the steps.
inline CliRun RunOnSim(const TempDir& dir, const std::vector<std::string>& steps,
                       const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{"--workdir", dir.Path().string(), "--writer", "sim"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), steps.begin(), steps.end());
    return RunTool(args);
}

}  // namespace tav::test
