// Several Writers on one PC from the command line: each station names its Writer by key,
// works only with it, and two programs never share one Writer.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/writer_list.h"
#include "support/cli_run.h"
#include "support/sim_window_fixture.h"
#include "support/temp_dir.h"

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

TEST(SeveralWriters, EachStationWorksOnlyWithTheWriterItNames) {
    test::TempDir dir;
    test::WriteFile(dir / "p.h16", kProgram);
    const auto record = dir / "rec";
    // Each pass is a separate run with three virtual Writers that names only one of them by its
    // key. The per-Writer recordings then show whether any other Writer was touched.
    for (const std::string n : {"0", "1", "2"}) {
        SCOPED_TRACE(n);
        // The recording folder is wiped before each pass. Without this, an image.bin left by an
        // earlier pass would make another Writer look as if it had heard this download.
        std::filesystem::remove_all(record);
        const CliRun run = RunOnSim(
            dir, {"type=KR3547,SP016", "load=" + (dir / "p.h16").string(), "download"},
            {"--sim-writers", "3", "--writer-key", "sim-" + n, "--sim-record", record.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        // Its own recording holds the download; the other Writers heard nothing.
        for (const std::string other : {"0", "1", "2"})
            EXPECT_EQ(std::filesystem::exists(record / other / "image.bin"), other == n) << other;
    }
}

TEST(SeveralWriters, ListNamesEachWriterAndAnUnknownKeyTouchesNone) {
    test::TempDir dir;
    // With no key given, list writes one line per attached Writer to the error stream: index, key
    // and name.
    CliRun run = RunOnSim(dir, {"list"}, {"--sim-writers", "3"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "writer: 0 sim-0 Tav Writer\n"
              "writer: 1 sim-1 Tav Writer\n"
              "writer: 2 sim-2 Tav Writer\n");

    const auto record = dir / "rec";
    // The key matches none of the three Writers. The run exits 1, its message lists the attached
    // keys, and the recording folder is never created, showing that no Writer was opened.
    run =
        RunOnSim(dir, {"list"},
                 {"--sim-writers", "3", "--writer-key", "1-2.3", "--sim-record", record.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Tav Writer Connected.\nopen Tav Writer Error, dis-connected ! \n");
    EXPECT_EQ(run.err,
              "tavwriter-cli: no Writer with the key 1-2.3 is attached; attached: sim-0, sim-1, "
              "sim-2\n");
    EXPECT_FALSE(std::filesystem::exists(record));

    // With zero Writers attached, the message says none is attached instead of listing keys.
    run = RunOnSim(dir, {"list"}, {"--sim-writers", "0", "--writer-key", "sim-0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tavwriter-cli: no Writer with the key sim-0 is attached; no Writer is "
              "attached\n");
    // An empty --writer-key value and a --lock-dir with no value are both refused with exit status
    // 2.
    EXPECT_EQ(RunOnSim(dir, {"list"}, {"--writer-key="}).status, 2);
    EXPECT_EQ(RunOnSim(dir, {"list"}, {"--lock-dir"}).status, 2);
}

TEST(SeveralWriters, AKeyTwoWritersShareIsRefusedByName) {
    test::SimWindowFixture window;
    // Two Writers are plugged in with the same serial, TW7. DeliverEvents hands the plug events to
    // the window, and kRelist makes it rebuild its list, so both Writers appear with their serial.
    for (const char* serial : {"TW7", "TW7"}) {
        sim::WriterOptions options;
        options.serialNumber = serial;
        window.bridge.Plug(options);
    }
    window.bridge.DeliverEvents();
    window.main.Command(main_ids::kRelist);
    EXPECT_EQ(cli::WriterLines(window.main),
              "writer: 0 sim-0 Tav Writer (serial TW7)\nwriter: 1 sim-1 Tav Writer (serial TW7)\n");
    // The serial matches two Writers, so the text names both bus keys and asks for one instead of
    // picking either.
    EXPECT_EQ(cli::MissingWriterText(window.main, "TW7"),
              "the key TW7 names several Writers (sim-0, sim-1); choose one by its bus place; "
              "attached: sim-0, sim-1");
}

}  // namespace
}  // namespace tav
