// The network stack is no part of either program until the update check runs: the programs
// do not link libcurl, and the command line opens it only when writer.cfg turns the check on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tav {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const char* const kNetworkLibraries[] = {"libcurl", "libssl", "libcrypto", "libgnutls"};

struct CommandRun {
    int status = -1;
    std::string err;
};

// Runs a shell command line with standard error kept in a file of dir.
CommandRun RunCommand(const TempDir& dir, const std::string& command) {
    const std::string errFile = (dir / "stderr.txt").string();
    const int status = std::system((command + " >/dev/null 2>'" + errFile + "'").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errFile)};
}

TEST(NetworkLibrary, NeitherProgramLinksIt) {
    std::vector<std::string> programs{TAV_CLI_PATH};
#ifdef TAV_GUI_PATH
    programs.push_back(TAV_GUI_PATH);
#endif
    TempDir dir;
    for (const std::string& program : programs) {
        const CommandRun run = RunCommand(dir, "{ ldd '" + program + "' >&2; }");
        ASSERT_EQ(run.status, 0) << program;
        ASSERT_NE(run.err.find("libc.so"), std::string::npos) << run.err;
        for (const char* library : kNetworkLibraries)
            EXPECT_EQ(run.err.find(library), std::string::npos) << program << ": " << library;
    }
}

// The dynamic loader's own trace names every library the process opens, dlopen included.
TEST(NetworkLibrary, TheCommandLineOpensItOnlyForTheUpdateCheck) {
    struct Case {
        const char* writerCfg;
        bool opened;
    };
    const Case cases[] = {
        {"", false},
        {"CheckForUpdates = 0\r\n", false},
        {"CheckForUpdates = 1\r\n", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (*c.writerCfg) WriteFile(dir / "writer.cfg", c.writerCfg);
        // Nothing listens on port 1 of the loopback address: the check fails at once.
        WriteFile(dir / "tavwriter.ini",
                  "[Service]\r\nRevisionAddress=https://127.0.0.1:1/Velmora_rev.txt\r\n");
        const CommandRun run =
            RunCommand(dir, "LD_DEBUG=files '" + std::string(TAV_CLI_PATH) + "' --workdir '" +
                                dir.Path().string() + "' --writer sim list");
        EXPECT_EQ(run.status, 0) << c.writerCfg << run.err;
        EXPECT_NE(run.err.find("file=libc.so"), std::string::npos) << run.err;
        if (c.opened) {
            EXPECT_NE(run.err.find("file=libcurl.so"), std::string::npos) << c.writerCfg;
        } else {
            for (const char* library : kNetworkLibraries)
                EXPECT_EQ(run.err.find(library), std::string::npos) << c.writerCfg << library;
        }
    }
}

}  // namespace
}  // namespace tav
