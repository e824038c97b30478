/*
 * Runs tavwriter-cli against the simulated Writer to check projects and service codes from the
 * command line. A project saved in one session programs pieces in a fresh folder. Projects that no
 * dialog could have made stop before anything is programmed. Service codes show the engineering
 * buttons and are never printed. Each run goes through test::RunOnSim, and PassLines counts the
 * pieces the Log folder records as passed, so a test can tell how many were programmed.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_text.h"
#include "image/h16_fixture.h"
#include "project/project_text.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

// Counts, over every file in the folder, the lines holding a tab-framed Pass field. A line counts
// once however often the field appears, and the folder must exist for directory_iterator to open
// it.
int PassLines(const std::filesystem::path& logFolder) {
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(logFolder)) {
        std::istringstream in(test::ReadFile(e.path()));
        for (std::string line; std::getline(in, line);)
            count += line.find("\tPass\t") != std::string::npos;
    }
    return count;
}

TEST(CliProject, ASavedProjectStartsProductionInANewSession) {
    test::TempDir dir;
    test::WriteFile(dir / "p.h16", ":04C000000102030432\r\n:00000001FF\r\n");
    const std::string tav = (dir / "p.Tav").string();
    test::CliRun run = test::RunOnSim(
        dir, {"type=KR3579,LQ032", "load=" + (dir / "p.h16").string(), "project-save=" + tav});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(tav + " saved\n"), std::string::npos) << run.out;

    // A new folder holding nothing of the first session, so everything the download needs has to
    // come from the project file.
    test::TempDir fresh;
    run = test::RunOnSim(fresh, {"project-load=" + tav, "download", "auto=2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Code Size is 16 KB\n"), std::string::npos) << run.out;
    // auto=2 programs two pieces, so the Log must hold two Pass lines.
    EXPECT_EQ(PassLines(fresh / "Log"), 2);
    // The project carries the program's text: it lands in User under its own name, without its
    // last line end.
    EXPECT_EQ(test::ReadFile(fresh / "User" / "p.h16"), ":04C000000102030432\r\n:00000001FF");
}

// Guards against projects no dialog could have made: they loaded, downloaded and counted
// wrongly programmed pieces as good.
TEST(CliProject, AProjectTheDialogsCouldNotHaveMadeProgramsNothing) {
    test::TempDir dir;
    const std::string lines = "L0=" + test::Rec(0xC000, {1, 2, 3, 4}) + "\r\nL1=:00000001FF\r\n";
    const std::string whole = test::Kr3579Project(lines).Text();
    std::string badSum = whole;
    // Three characters before L1= lie past its \r\n, on the last hex digit of L0's checksum.
    // Flipping the low bit turns '2' into '3', so 0x32 becomes the 0x33 that the damaged-record
    // case expects.
    badSum[badSum.find("L1=") - 3] ^= 1;  // the record's checksum
    const struct {
        const char* name;
        std::string text;
        const char* shown;
    } cases[] = {
        {"code memory of another chip", test::Kr3579Project(lines).Set("gRomSize", "8192").Text(),
         "box: The project file holds gRomSize=8192, "},
        {"only the end record", test::Kr3579Project("L0=:00000001FF\r\n").Text(),
         "box: The project file holds no program code "},
        {"cut inside the last line", whole.substr(0, whole.size() - 3),
         "box: The project file does not end with a line end"},
        {"damaged record", badSum, "has a damaged record:\\r\\nL0: record checksum is 0x33"},
    };
    // Each case gets a folder of its own, so its Log holds only its own pieces and zero Pass lines
    // means nothing was counted good.
    for (const auto& c : cases) {
        test::TempDir run;
        test::WriteFile(run / "p.Tav", c.text);
        const test::CliRun result =
            test::RunOnSim(run, {"project-load=" + (run / "p.Tav").string(), "download", "auto=2"});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_NE(result.err.find(c.shown), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(PassLines(run / "Log"), 0) << c.name;
    }
}

TEST(CliProject, FailedStepsAndSecretValues) {
    test::TempDir dir;
    const struct {
        std::vector<std::string> steps;
        const char* failed;  // the step as the failure line names it
    } cases[] = {
        {{"project-load=" + (dir / "missing.Tav").string()}, nullptr},
    };
    for (const auto& c : cases) {
        const test::CliRun run = test::RunOnSim(dir, c.steps);
        EXPECT_EQ(run.status, 1) << c.steps.back();
        // A null failed means the failure line names the step exactly as it was given.
        const std::string named = c.failed ? c.failed : c.steps.back();
        EXPECT_NE(run.err.find("step failed: " + named + "\n"), std::string::npos) << run.err;
    }
    // The service codes and passwords never show in what the tool prints.
    const test::CliRun run = test::RunOnSim(dir, {"service=4943:Tav530417"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Output and errors are searched together, so the password may show in neither.
    EXPECT_EQ((run.out + run.err).find("Tav530417"), std::string::npos);
}

// Guards against an unreadable settings file letting the built-in service codes in.
TEST(CliProject, ServiceCodesAreOffWhileTheirSettingsCannotBeRead) {
    test::TempDir dir;
    // A directory under the settings file's name, so the path exists but cannot be read as a file.
    std::filesystem::create_directory(dir / "tavwriter.ini");
    const test::CliRun run = test::RunOnSim(dir, {"service=4943:Tav530417", "swreset"});
    EXPECT_EQ(run.status, 1);
    // A box's text is one line: a backslash of the path (Windows) is written as \\.
    EXPECT_EQ(run.err, "box: The service settings file " +
                           cli::EscapeLine((dir / "tavwriter.ini").string()) +
                           " cannot be read.\\nThe service codes are switched off.\n"
                           "step failed: service=...\n");
}

TEST(CliProject, ServiceCodesShowAndHideTheEngineeringButtons) {
    test::TempDir dir;
    const struct {
        std::vector<std::string> steps;
        int status;
    } cases[] = {
        {{"swreset"}, 1},
        {{"service=4943:Tav530417", "swreset"}, 0},
        {{"service=4943:Tav530417", "service=4943:Tav530492", "testmode"}, 1},
        // Without the access code the password edit stays hidden and takes nothing.
        {{"service=1234:Tav530417", "swreset"}, 1},
    };
    // All cases share one folder; each is a separate RunOnSim call, named by its last step when
    // its status is wrong.
    for (const auto& c : cases)
        EXPECT_EQ(test::RunOnSim(dir, c.steps).status, c.status) << c.steps.back();
}

}  // namespace
}  // namespace tav
