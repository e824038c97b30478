// What the command line refuses before a step runs: wrong step values, mistyped steps, and
// secrets files others could read; and what a station refuses as it starts.
#include <gtest/gtest.h>

#include "cli/steps.h"
#include "support/cli_run.h"
#include "support/posix_bits.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using test::CliRun;

// Guards against a wrong value being found only when its step runs, after the steps before
// it have talked to the Writer.
TEST(CliCommandLine, EveryStepValueIsCheckedBeforeTheFirstStepRuns) {
    // Every case runs after two good steps, "list" and "process=erase", so a checker that ran the
    // steps in order would print the listing before it reached the bad value.
    test::TempDir dir;
    const struct {
        std::string step;
        // This is only a fragment of standard error. The "auto=0" case shows that the message
        // starts with the step itself. The "service=4943" case shows that a value of that step is
        // replaced by "...".
        std::string why;  // part of the message
    } cases[] = {
        {"auto=0", "auto=0: auto=N takes a count of 1 or more"},
        {"auto=0x10", "auto=N takes a count of 1 or more"},
        {"auto=", "auto=N takes a count of 1 or more"},
        {"auto=-2", "auto=N takes a count of 1 or more"},
        {"auto=99999999999", "auto=N takes a count of 1 or more"},
        {"options=turbo", "unknown option item turbo"},
        {"options=buzzer,-delay", "unknown option item -delay"},
        {"options=userdata:", "userdata: needs a file"},
        {"options=userdata", "unknown option item userdata"},
        {"process=erase,flash", "not flash"},
        {"process", "process= takes a list"},
        {"tester=Vcc_ONN", "Vcc_ONN is not in the operation list"},
        {"tester=Trim,fast", "the trim kind is cp, auto or manual"},
        {"tester=Trim,auto,XYZ", "XYZ is not in the trim list"},
        {"tester=Trim,manual", "the manual trim needs its item"},
        {"tester=Vcc_ON,volts:3", "target:TEXT or code:TEXT, not volts:3"},
        {"tester=Trim,cp,target:1,code:2", "too many tester items: code:2"},
        {"tester", "tester= takes OPERATION"},
        {"type=KR3579", "type= takes MODEL,PACKAGE"},
        {"type=KR3579,LQ032,turbo", "unknown option box turbo"},
        {"type=KR3579,LQ032,-turbo", "unknown option box turbo"},
        {"type=KR3579,LQ032,L11=0", "a pin row takes L1=I .. R10=I"},
        {"type=KR3579,LQ032,R1=x", "a pin row takes L1=I .. R10=I"},
        {"type=KR3579,LQ032,rolling=1:2", "rolling= takes START:STEP:END"},
        {"load=", "load= needs a file name"},
        {"cfg=", "cfg= needs a file name"},
        {"save-cfg", "save-cfg= needs a file name"},
        {"project-save=", "project-save= needs a file name"},
        {"project-load", "project-load= needs a file name"},
        {"convert=", "convert= needs a file name"},
        {"read=", "read=REPORT needs a file name"},
        {"trail=XYZ", "trail=HEX takes a byte"},
        {"trail=123", "trail=HEX takes a byte"},
        {"download=now", "download takes no value"},
        {"list=all", "list takes no value"},
        {"erase=1", "erase takes no value"},
        {"security=x", "security takes no value"},
        {"swreset=1", "swreset takes no value"},
        {"service=4943", "service=...: service= takes CODE:PASSWORD"},
        {"service=:Tav530417", "service= takes CODE:PASSWORD"},
        {"service=4943:", "service= takes CODE:PASSWORD"},
    };
    // The simulated Writer is told to record into this path. If the file never appears, the
    // simulator was never asked to record anything.
    const auto record = dir / "rec";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const CliRun run = test::RunOnSim(dir, {"list", "process=erase", c.step},
                                          {"--sim-record", record.string()});
        // 2 is the status of a command-line error. A step that fails while it runs ends with 1
        // instead.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("tavwriter-cli: "), std::string::npos);
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        // Not even the listing at start ran.
        EXPECT_EQ(run.out, "");
        // Both this check and the empty output show that refusing the value happened before any
        // step ran.
        EXPECT_FALSE(std::filesystem::exists(record));
    }
    // The values these steps are given in the other tests all pass.
    for (const std::string step :
         {"auto=3", "options=", "options=buzzer,-resetfloating,delay:abc,userdata:u.bin",
          "process=", "tester=Trim,auto,HIRC,target:1", "tester=Trim,cp", "tester=AutoKEY",
          "type=KR3579,LQ032,-protect,L1=0,R10=3,rolling=1:1:9", "trail=0x1F", "read",
          "service=4943:x"}) {
        // Each accepted value runs alone and may still fail later in its step. So only status 2,
        // and an error that names the step, are ruled out here.
        const CliRun run = test::RunOnSim(dir, {step}, {"--sim-record", record.string()});
        EXPECT_EQ(run.err.find("tavwriter-cli: " + step), std::string::npos) << run.err;
        EXPECT_NE(run.status, 2) << step << "\n" << run.err;
    }
}

// Every step in the table must have a check set. A step added without one fails here under its own
// name.
TEST(CliCommandLine, EveryStepChecksItsValue) {
    for (const auto& [name, info] : cli::StepTable()) EXPECT_TRUE(info.check) << name;
}

// Guards against a secret in a mistyped step being echoed where the whole line can see it.
TEST(CliCommandLine, AWordThatIsNoStepIsNamedWithoutItsValue) {
    test::TempDir dir;
    const struct {
        std::string word;
        std::string message;
    } cases[] = {
        {"servce=4943:Tav530417", "tavwriter-cli: unknown step servce=...\n"},
        {"Tav530417", "tavwriter-cli: unknown step (not shown)\n"},
        {"lsit", "tavwriter-cli: unknown step lsit\n"},
    };
    // The expected texts pin down what is shown. A word with "=" keeps only its name and gets
    // "...". A bare word is either withheld as "(not shown)" or shown whole, and the last two
    // cases fix which.
    for (const auto& c : cases) {
        const CliRun run = test::RunOnSim(dir, {"list", c.word});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.message);
    }
    // Only the unknown field's name, pnsx, is named, never the value given with it.
    const CliRun wrong = test::RunOnSim(dir, {"list"}, {"--security", "pnsx:0123"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "tavwriter-cli: unknown security field pnsx\n");
}

// Each test gets its own folder. Secrets() writes a file there and then sets its permission bits,
// so every case gets exactly the mode it names.
class CliSecretsTest : public ::testing::Test {
  protected:
    std::filesystem::path Secrets(const std::string& text, mode_t mode,
                                  const std::string& name = "secrets.ini") {
        const auto file = dir / name;
        test::WriteFile(file, text);
        // ChangeMode returns 0 on success. EXPECT_EQ records a failure but still returns the file,
        // so the case goes on running.
        EXPECT_EQ(test::ChangeMode(file, mode), 0);
        return file;
    }
    test::TempDir dir;
};

TEST_F(CliSecretsTest, TheSecretsFileStandsInForTheCommandLine) {
    // The file is mode 0600, readable by its owner only. Its keys differ in case ("Password" and
    // "password"), and both are accepted.
    const auto secrets = Secrets(
        "[Security]\r\npnsa=0x2000\r\nPassword=0123456789ABCDEF0\r\n"
        "[Service]\r\npassword=Tav530417\r\n",
        0600);
    const std::vector<std::string> steps{"type=KR3548,28 pins", "security", "swreset"};
    std::vector<std::string> withCode = steps;
    // The step gives only the code; the service password must come from the file.
    withCode.insert(withCode.begin(), "service=4943");
    const CliRun fromFile = test::RunOnSim(dir, withCode, {"--secrets", secrets.string()});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_NE(fromFile.err.find("box: Please confirm the security password setting."),
              std::string::npos);
    // Neither secret appears anywhere in the output, even though both were used.
    EXPECT_EQ((fromFile.out + fromFile.err).find("Tav530417"), std::string::npos);
    EXPECT_EQ((fromFile.out + fromFile.err).find("0123456789ABCDEF0"), std::string::npos);

    // The same session with the secrets on the command line.
    withCode.front() = "service=4943:Tav530417";
    const CliRun fromLine =
        test::RunOnSim(dir, withCode, {"--security", "pnsa:0x2000,password:0123456789ABCDEF0"});
    ASSERT_EQ(fromLine.status, 0) << fromLine.err;
    // Both runs must match byte for byte, so a secret taken from the file behaves exactly like the
    // same secret typed on the command line.
    EXPECT_EQ(fromFile.out, fromLine.out);
    EXPECT_EQ(fromFile.err, fromLine.err);

    // The fields reach the dialog, which judges them as typed.
    const auto wrongPnsa = Secrets("[Security]\r\npnsa=0x0FFF\r\n", 0600, "pnsa.ini");
    const CliRun refused =
        test::RunOnSim(dir, {"type=KR3548,28 pins", "security"}, {"--secrets", wrongPnsa.string()});
    // A pnsa of 0x0FFF is below the dialog's lower bound of 0x1000. A value from the file is
    // refused by the same check a typed value would be.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("box: PNSA value should be between 0x1000 and 0xFEFF !! "),
              std::string::npos);

    // The code too comes from the file: `service` alone.
    const auto both = Secrets("[Service]\r\ncode=4943\r\npassword=Tav@6043\r\n", 0400, "b.ini");
    const CliRun alone =
        test::RunOnSim(dir, {"service", "tester=Vcc_ON"}, {"--secrets", both.string()});
    EXPECT_EQ(alone.status, 0) << alone.err;
    // Without a secrets file, a bare "service" has no code, so it is a command-line error.
    EXPECT_EQ(test::RunOnSim(dir, {"service", "tester=Vcc_ON"}).status, 2);
}

// Guards against secrets read from a file every user of the machine can read.
TEST_F(CliSecretsTest, AFileOthersMayReadIsRefused) {
    const std::string good = "[Service]\r\npassword=Tav530417\r\n";
    const auto target = Secrets(good, 0600, "target.ini");
    // The link points at a file with mode 0600, yet the link itself is still refused.
    std::filesystem::create_symlink(target, dir / "link.ini");
    std::filesystem::create_directory(dir / "folder.ini");
    const struct {
        std::filesystem::path file;
        std::string why;
    } cases[] = {
        {Secrets(good, 0640, "group.ini"), "may be read or changed by other users"},
        {Secrets(good, 0604, "others.ini"), "may be read or changed by other users"},
        {Secrets(good, 0620, "groupwrite.ini"), "may be read or changed by other users"},
        {dir / "link.ini", "is a symbolic link, not a regular file"},
        {dir / "folder.ini", "is not a regular file"},
        {dir / "missing.ini", "No such file or directory"},
        {Secrets("[Security]\r\npin=Tav530417\r\n", 0600, "field.ini"),
         "[Security] has no field pin"},
        {Secrets("[Service]\r\ncodes=4943\r\n", 0600, "service.ini"),
         "[Service] takes code and password, not codes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        // Every case must be refused while the secrets file is read, before either step runs. That
        // is why there is no output and the status is 2.
        const CliRun run =
            test::RunOnSim(dir, {"service=4943", "swreset"}, {"--secrets", c.file.string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("tavwriter-cli: --secrets: " + c.file.string()), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        // The password stays out of the messages, even when the file that holds it is refused.
        EXPECT_EQ(run.err.find("Tav530417"), std::string::npos);
    }
}

// Guards against the window's exit emptying whatever folder a linked User points to.
TEST(CliStart, ALinkedUserIsRefusedAndALinkedLogIsTaken) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "share");
    test::WriteFile(dir / "share" / "keep.bin", "keep");
    std::filesystem::create_directory(dir / "a");
    std::filesystem::create_directory_symlink(dir / "share", dir / "a" / "User");
    const CliRun refused =
        test::RunTool({"--workdir", (dir / "a").string(), "--writer", "sim", "list"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "box: The User folder " + (dir / "a" / "User").string() +
                               " is a symbolic link.\\nThe program empties User when it "
                               "closes; make User a folder of its own.\n");
    // The shared folder's file survives, so the refused run did not empty it.
    EXPECT_EQ(test::ReadFile(dir / "share" / "keep.bin"), "keep");

    std::filesystem::create_directory(dir / "b");
    // The same shared folder linked as Log passes, so only User is refused.
    std::filesystem::create_directory_symlink(dir / "share", dir / "b" / "Log");
    EXPECT_EQ(test::RunTool({"--workdir", (dir / "b").string(), "--writer", "sim", "list"}).status,
              0);
}

}  // namespace
}  // namespace tav
