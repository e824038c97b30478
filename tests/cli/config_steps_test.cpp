/*
 * Drives the command-line tool against the simulated Writer through the type, save-cfg, cfg and
 * security steps. Each case checks the exit status, standard output, and the box texts on standard
 * error. Cli wraps test::RunOnSim for runs that need no extra options. Cases that need --security,
 * --answer or --sim-firmware call RunOnSim directly. Each run is a fresh session, so one run
 * affects the next only through files left in the temp folder, such as a saved CFG file.
 */
#include <gtest/gtest.h>

#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using CliResult = test::CliRun;

// This wrapper passes no options beyond the simulator defaults that RunOnSim sets.
CliResult Cli(const test::TempDir& dir, const std::vector<std::string>& steps) {
    return test::RunOnSim(dir, steps);
}

TEST(CliConfig, TypeThenSaveCfgKeepsTheClearedHighDrivingBoxes) {
    test::TempDir dir;
    const std::string cfg = (dir / "x.cfg").string();
    CliResult run =
        Cli(dir, {"type=KR3579,LQ032,-p80highdriving,-p81highdriving", "save-cfg=" + cfg});
    EXPECT_EQ(run.status, 0) << run.err;
    // The value is right-aligned with spaces, so "63" below carries one more space than "255"
    // here. The find matches that exact padding.
    EXPECT_NE(test::ReadFile(cfg).find("gTypeCfg= 255\r\n"), std::string::npos);
    // The chosen model and package are echoed joined together, with no separator.
    EXPECT_NE(run.out.find("KR3579LQ032\n"), std::string::npos);

    // Both boxes are checked when the package is chosen.
    run = Cli(dir, {"type=KR3579,LQ032", "save-cfg=" + cfg});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(test::ReadFile(cfg).find("gTypeCfg=  63\r\n"), std::string::npos);

    // The saved file configures the next session.
    run = Cli(dir, {"cfg=" + cfg});
    EXPECT_EQ(run.status, 0) << run.err;
    // Loading the CFG alone completes the type step, so the next prompt is Step 2.
    EXPECT_NE(run.out.find("Step 2 --- please press [Load]\n"), std::string::npos);
}

// Guards against a CFG file with a key missing or out of range: its defaults were taken and the
// default answer confirmed them.
TEST(CliConfig, ACfgFileTheDialogCouldNotHaveWrittenFailsTheStep) {
    test::TempDir dir;
    const std::string cfg = (dir / "x.cfg").string();
    // The test starts from a file the tool wrote itself, so each case differs from a valid file by
    // one edit only.
    ASSERT_EQ(Cli(dir, {"type=KR3579,LQ032", "save-cfg=" + cfg}).status, 0);
    const std::string saved = test::ReadFile(cfg);
    const struct {
        const char* from;
        const char* to;
        const char* named;
    } cases[] = {
        {"gPinIndex=   2\r\n", "", "box: The CFG file has no line gPinIndex in [Config] !! "},
        {"gPinIndex=   2", "gPinIndex=   5", "box: The CFG file holds gPinIndex=5, "},
    };
    for (const auto& c : cases) {
        std::string text = saved;
        // The find relies on the saved file holding the exact padded text in c.from.
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        test::WriteFile(dir / "bad.cfg", text);
        const CliResult run = Cli(dir, {"cfg=" + (dir / "bad.cfg").string()});
        // The file name itself is valid, so the failure comes while the step runs (status 1), not
        // as a command-line error (status 2).
        EXPECT_EQ(run.status, 1) << c.named;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
}

TEST(CliConfig, RefusalsFailTheStep) {
    test::TempDir dir;
    const std::vector<std::vector<std::string>> failing = {
        {"type=KR9999,LQ032"},                          // no such model
        {"type=KR3579,LQ099"},                          // no such package
        {"type=KR3579,LQ032,rolling=5:1:4"},            // refused by the check
        {"type=KR3579,LQ032,rolling=1:1:42949672800"},  // longer than the edit holds
        {"type=VT8372,LQ032"},                          // the VT serial is hidden for this Writer
        {"cfg=" + (dir / "missing.cfg").string()},
    };
    for (const auto& steps : failing) {
        const CliResult run = Cli(dir, steps);
        EXPECT_EQ(run.status, 1) << steps[0];
        EXPECT_NE(run.err.find("step failed: "), std::string::npos) << steps[0];
    }
    // With the answer "no", the question this type asks is declined, and the step fails with
    // status 1.
    const CliResult no = test::RunOnSim(dir, {"type=KR3570,LQ044"}, {"--answer", "no"});
    EXPECT_EQ(no.status, 1);
}

TEST(CliConfig, SecurityStepFillsTheVisibleFields) {
    test::TempDir dir;
    const CliResult run = test::RunOnSim(dir, {"type=KR3548,28 pins", "security"},
                                         {"--security", "pnsa:0x2000,password:0123456789ABCDEF0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("box: Please confirm the security password setting."),
              std::string::npos);
    const CliResult refused =
        test::RunOnSim(dir, {"type=KR3548,28 pins", "security"}, {"--security", "pnsa:0x0FFF"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("box: PNSA value should be between 0x1000 and 0xFEFF !! "),
              std::string::npos);
}

// A security dialog that refuses what was typed and closes without OK must not confirm the
// type with the password option on and a key of zeros.
TEST(CliConfig, RefusedSecurityDialogFailsTheType) {
    const struct {
        const char* security;
        const char* box;
    } cases[] = {
        {"blpassword:0011", "box: BL Password Length should be 128 bits!!"},
        {"blpassword:0123456789ABCDEF0123456789ABCDEG",
         "box: Please Check the BL Password !!\\r\\n'G' is not a hex number."},
        {"ocdpassword:12", "box: OCD Password Length should be 128 bits!!"},
    };
    // A fresh folder for each case keeps one case's session from affecting the next.
    for (const auto& c : cases) {
        test::TempDir dir;
        const CliResult run =
            test::RunOnSim(dir, {"type=VT8370,LA044,blpassword,ocdpassword"},
                           {"--sim-firmware", "3.37,0", "--security", c.security});
        EXPECT_EQ(run.status, 1) << c.security;
        EXPECT_NE(run.err.find(c.box), std::string::npos) << run.err;
        // The refused dialog is reported as a failure of the type step itself.
        EXPECT_NE(run.err.find("step failed: type="), std::string::npos) << run.err;
        // Without the Step 2 prompt, the type was never confirmed.
        EXPECT_EQ(run.out.find("Step 2 --- please press [Load]"), std::string::npos) << run.out;
    }
    test::TempDir dir;
    // A blpassword of 32 hex digits is 128 bits long. Only blpassword is set on the type, so no
    // ocdpassword is needed.
    const CliResult good = test::RunOnSim(
        dir, {"type=VT8370,LA044,blpassword"},
        {"--sim-firmware", "3.37,0", "--security", "blpassword:0123456789ABCDEF0123456789ABCDEF"});
    EXPECT_EQ(good.status, 0) << good.err;
}

}  // namespace
}  // namespace tav
