// Two tavwriter-cli processes never share one Writer or one working folder: the stations are
// real processes, and the kernel's list of locks shows who holds what.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/writer_list.h"
#include "support/cli_run.h"
#include "support/sim_window_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tav {
namespace {

using test::CliRun;
using test::RunOnSim;

constexpr char kProgram[] = ":10E00000000102030405060708090A0B0C0D0E0F98\r\n:00000001FF\r\n";
constexpr char kInUse[] =
    "box: The Tav Writer sim-1 is in use by another program.\\nClose that program or choose "
    "another Writer.\n";
// Nothing a station waits for may hold the test for ever.
constexpr auto kBound = std::chrono::seconds(60);

// A tavwriter-cli process whose standard output is a pipe of one page, filled but for a few
// bytes: it writes its first line, takes its Writer's lock at the firmware check, and then
// waits on its next line until the test reads.  So it holds its Writer as long as the test
// wants, with nothing timed.
class Station {
  public:
    Station(const test::TempDir& dir, const std::string& name,
            const std::vector<std::string>& options)
        : errFile_(dir / (name + ".err")) {
        std::filesystem::create_directories(dir / name);
        std::vector<std::string> args{TAV_CLI_PATH, "--workdir", (dir / name).string(), "--writer",
                                      "sim"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("list");

        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        readEnd_ = fds[0];
        const int capacity = ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
        filler_ = static_cast<std::size_t>(capacity > 0 ? capacity : 65536) - 40;
        const std::string filler(filler_, '.');
        EXPECT_EQ(::write(fds[1], filler.data(), filler.size()), static_cast<ssize_t>(filler_));

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    ~Station() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (readEnd_ >= 0) ::close(readEnd_);
    }

    pid_t Pid() const { return pid_; }
    // Reads everything it writes until it ends; its exit status, -1 when it did not end
    // within the bound.
    int Finish() {
        std::string all;
        const auto until = std::chrono::steady_clock::now() + kBound;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{readEnd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(readEnd_, buffer, sizeof buffer);
            if (n <= 0) break;
            all.append(buffer, static_cast<std::size_t>(n));
        }
        out = all.size() >= filler_ ? all.substr(filler_) : all;
        return Wait();
    }
    int Kill() {
        ::kill(pid_, SIGKILL);
        return Wait();
    }
    std::string Err() const { return test::ReadFile(errFile_); }

    std::string out;

  private:
    int Wait() {
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::filesystem::path errFile_;
    int readEnd_ = -1;
    std::size_t filler_ = 0;
    pid_t pid_ = -1;
};

// Whether the kernel lists a flock() of this process on this file.
bool Holds(pid_t pid, const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return false;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, owner, device;
        fields >> number >> kind >> advisory >> mode >> owner >> device;
        if (kind == "FLOCK" && owner == std::to_string(pid) &&
            device.ends_with(":" + std::to_string(info.st_ino)))
            return true;
    }
    return false;
}

// Waits, within the bound, until each station holds its lock file.
bool AllHold(const std::vector<std::pair<const Station*, std::filesystem::path>>& holders) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < until) {
        bool all = true;
        for (const auto& [station, file] : holders) all = all && Holds(station->Pid(), file);
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(StationLocks, ASecondProgramOnTheSameWriterIsTurnedAwayAndTouchesNothing) {
    test::TempDir dir;
    const std::string locks = (dir / "locks").string();
    const std::vector<std::string> options{"--sim-writers", "2",          "--writer-key",
                                           "sim-1",         "--lock-dir", locks};
    const auto lockFile = dir / "locks" / "tavwriter-sim-1.lock";

    Station first(dir, "first", options);
    ASSERT_TRUE(AllHold({{&first, lockFile}}));

    std::vector<std::string> second = options;
    second.insert(second.end(), {"--sim-record", (dir / "rec").string()});
    const CliRun turnedAway = RunOnSim(dir, {"list"}, second);
    EXPECT_EQ(turnedAway.status, 1);
    EXPECT_EQ(turnedAway.err, kInUse);
    EXPECT_EQ(turnedAway.out, "Tav Writer Connected.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "rec"));

    EXPECT_EQ(first.Finish(), 0) << first.Err();
    EXPECT_NE(first.out.find("===== Check Firmware....OK. =====\n"), std::string::npos);
    EXPECT_EQ(first.Err(), "writer: 0 sim-0 Tav Writer\nwriter: 1 sim-1 Tav Writer\n");

    // A station that dies leaves the Writer free at once.
    Station crashed(dir, "crashed", options);
    ASSERT_TRUE(AllHold({{&crashed, lockFile}}));
    EXPECT_EQ(crashed.Kill(), 128 + SIGKILL);
    EXPECT_EQ(RunOnSim(dir, {"list"}, options).status, 0);
}

// Guards against two stations in one working folder sending each other's images.
TEST(StationLocks, ASecondStationInTheSameFolderIsToldWhichFolderAndStops) {
    test::TempDir dir;
    test::WriteFile(dir / "p.h16", kProgram);
    Station first(dir, "first", {});
    const auto folder = dir / "first";
    ASSERT_TRUE(AllHold({{&first, folder / "tavwriter.lock"}}));

    std::vector<std::string> args{"--workdir",         folder.string(),
                                  "--writer",          "sim",
                                  "--sim-record",      (dir / "rec").string(),
                                  "type=KR3547,SP016", "load=" + (dir / "p.h16").string(),
                                  "download"};
    const CliRun second = test::RunTool(args);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "box: The working folder " + folder.string() +
                              " is in use by another Tav Writer station.\\nGive each station "
                              "a working folder of its own.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "rec"));
    EXPECT_FALSE(std::filesystem::exists(folder / "User" / "iH16.BIN"));

    // The same folder by another path is the same folder.
    args[1] = (dir / "first" / ".." / "first").string();
    EXPECT_EQ(test::RunTool(args).status, 1);

    EXPECT_EQ(first.Finish(), 0) << first.Err();
    // Free again once the first has ended.
    args[1] = folder.string();
    EXPECT_EQ(test::RunTool(args).status, 0);
}

TEST(StationLocks, StationsOnTwoWritersRunSideBySide) {
    test::TempDir dir;
    const std::string locks = (dir / "locks").string();
    Station a(dir, "a", {"--sim-writers", "2", "--writer-key", "sim-0", "--lock-dir", locks});
    Station b(dir, "b", {"--sim-writers", "2", "--writer-key", "sim-1", "--lock-dir", locks});
    // Both hold their Writers at the same time, and both finish.
    EXPECT_TRUE(AllHold({{&a, dir / "locks" / "tavwriter-sim-0.lock"},
                         {&b, dir / "locks" / "tavwriter-sim-1.lock"}}));
    EXPECT_EQ(a.Finish(), 0) << a.Err();
    EXPECT_EQ(b.Finish(), 0) << b.Err();
}

}  // namespace
}  // namespace tav
