// Whole production runs through tavwriter-cli on the virtual Writer, one per IC type group:
// choose the type, load a small program, download, run AUTO.  What the Writer received is
// compared with values worked out by hand for the fixture program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "common/cformat.h"
#include "common/crc16.h"
#include "production/production_fixture.h"
#include "support/cli_run.h"
#include "support/posix_bits.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::CliRun;

class ProductionRunTest : public ::testing::Test {
  protected:
    CliRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--sim-record", (dir / "rec").string()});
        return test::RunOnSim(dir, args);
    }
    std::string Load() { return "load=" + (dir / "p.h16").string(); }
    Bytes Recorded(const std::string& name) {
        const auto bytes = test::ReadBytes(dir / "rec" / name);
        return Bytes(bytes.begin(), bytes.end());
    }
    std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> LogPieces() {
        std::vector<std::string> pieces;
        for (const auto& e : std::filesystem::directory_iterator(dir / "Log")) {
            const auto lines = Lines(test::ReadFile(e.path()));
            for (std::size_t i = 4; i < lines.size(); ++i)
                pieces.push_back(lines[i].substr(lines[i].size() - 10));  // "Pass\t\t0x 0"
        }
        return pieces;
    }
    static std::uint32_t Le32(const Bytes& b, std::size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
               static_cast<std::uint32_t>(b[at + 3]) << 24;
    }
    static Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
        return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + n));
    }

    test::TempDir dir;
};

// The fixture program: 7 bytes in two records at the bottom of the code window, which the
// loader joins into one record.
const Bytes kProgram = {0x02, 0x10, 0x10, 0x00, 0x75, 0xF0, 0xAA};

std::string H16At(std::uint16_t base) {
    auto rec = [](std::uint16_t a, Bytes d) {
        unsigned sum = d.size() + (a >> 8) + (a & 0xFF);
        std::string line = Format(":%02X%04X00", static_cast<unsigned>(d.size()), a);
        for (auto b : d) {
            line += Format("%02X", b);
            sum += b;
        }
        return line + Format("%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    };
    return rec(base, Bytes(kProgram.begin(), kProgram.begin() + 4)) +
           rec(base + 4, Bytes(kProgram.begin() + 4, kProgram.end())) + ":00000001FF\r\n";
}

TEST_F(ProductionRunTest, Kr35xxGroupRunsThreePieces) {
    test::WriteFile(dir / "p.h16", H16At(0xC000));  // KR3579: 16 KiB window from 0xC000
    const CliRun run = Run({"type=KR3579,LQ032", Load(), "download", "auto=3"});
    ASSERT_EQ(run.status, 0) << run.err;

    // Address-weighted sum over 0x4000 bytes: a blank window gives 64 * sum(0xFF ^ k) =
    // 64 * 32640 = 0x1FE000; the seven bytes (b ^ i) - (0xFF ^ i) for i = 0..6 add
    // -253 - 237 - 235 - 249 - 138 - 5 - 77 = -1194 (-0x4AA): 0x1FDB56.
    const Bytes config1 = Recorded("config1.bin");
    ASSERT_EQ(config1.size(), 64u);
    EXPECT_EQ(config1[2], 7);  // type
    EXPECT_EQ(Slice(config1, 3, 6), (Bytes{0x0F, 0x00, 0x00, 0x40, 0x00, 0x01}));
    EXPECT_EQ(Le32(config1, 9), 0x1FDB56u);  // H16 checksum
    EXPECT_EQ(Le32(config1, 17), 1u);        // rolling start, step, end
    EXPECT_EQ(Le32(config1, 21), 1u);
    EXPECT_EQ(Le32(config1, 25), 10000u);
    EXPECT_EQ(Slice(config1, 36, 6), (Bytes{0x37, 0x03, 0x04, 0x00, 0x00, 0x00}));
    const std::uint32_t info = Le32(config1, 13);
    EXPECT_NE(run.out.find(Format("H16 checksum=0x1FDB56,   Info checksum=0x%.6X,   Tav "
                                  "checksum=0x%.6X\nDownload to Writer.......OK\n",
                                  info, 0x1FDB56 + info)),
              std::string::npos);

    // Segment image: the data packed from 0, one segment (0xC000, 7 bytes) at 0x8100.
    Bytes image(0x10000, 0xFF);
    std::copy(kProgram.begin(), kProgram.end(), image.begin());
    const Bytes table = {0xC0, 0x00, 0x00, 0x07};
    std::copy(table.begin(), table.end(), image.begin() + 0x8100);
    EXPECT_TRUE(Recorded("image.bin") == image);

    // AUTO: type 7, ROM 0x4000, info 0x0100, processes 0x0F, the checksum high byte first.
    const std::uint16_t sum = static_cast<std::uint16_t>(0x1FDB56 + info);
    const std::string autoLine = Format("FB 07 40 00 01 00 00 0F %02X %02X", sum >> 8, sum & 0xFF);
    EXPECT_EQ(Lines(test::ReadFile(dir / "rec" / "requests.log")),
              (std::vector<std::string>{"FC F0 F0 FF", "FC F0 F0 FF", "01 00 00 01", autoLine,
                                        autoLine, autoLine}));
    // Program and verify passed: the Writer's own checksum of what it rebuilt agreed.
    EXPECT_EQ(LogPieces(),
              (std::vector<std::string>{"Pass\t\t0x 0", "Pass\t\t0x 0", "Pass\t\t0x 0"}));
}

TEST_F(ProductionRunTest, RecordImageGroupRunsTwoPieces) {
    test::WriteFile(dir / "p.h16", H16At(0x8000));  // KR3149: 32 KiB window from 0x8000
    const CliRun run = Run({"type=KR3149,LQ032", Load(), "download", "auto=2"});
    ASSERT_EQ(run.status, 0) << run.err;

    // Byte sum over 0x8000 bytes: 0x7F8000, and the seven bytes less 0xFF each:
    // -253 - 239 - 239 - 255 - 138 - 15 - 85 = -1224 (-0x4C8): 0x7F7B38.
    const Bytes config1 = Recorded("config1.bin");
    EXPECT_EQ(config1[2], 10);
    EXPECT_EQ(Le32(config1, 9), 0x7F7B38u);
    // Record image: ':' 07 8000 00, the data, the joined record's checksum, the end record;
    // 19 bytes, sent as one block padded with 0x00.
    Bytes image = {0x3A, 0x07, 0x80, 0x00, 0x00};
    image.insert(image.end(), kProgram.begin(), kProgram.end());
    image.push_back(0x48);  // 0x100 - low byte of (07 + 80 + 02 + 10 + 10 + 75 + F0 + AA)
    for (std::uint8_t b : {0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF}) image.push_back(b);
    image.resize(512, 0x00);
    EXPECT_TRUE(Recorded("image.bin") == image);
    // Second message: record-image size 19, then the 21-byte password block (none found).
    const Bytes config2 = Recorded("config2.bin");
    EXPECT_EQ(Slice(config2, 0, 4), (Bytes{0x13, 0x00, 0x00, 0x15}));
    EXPECT_EQ(Slice(config2, 4, 21), Bytes(21, 0x00));
    EXPECT_EQ(Lines(test::ReadFile(dir / "rec" / "requests.log")).back(),
              Format("FB 0A 80 00 00 80 00 0F %02X %02X", (0x7B38 + Le32(config1, 13)) >> 8 & 0xFF,
                     (0x7B38 + Le32(config1, 13)) & 0xFF));
    EXPECT_EQ(LogPieces(), (std::vector<std::string>{"Pass\t\t0x 0", "Pass\t\t0x 0"}));
}

TEST_F(ProductionRunTest, VtFamilyRunsTwoPieces) {
    test::WriteFile(dir / "p.h16", H16At(0x0000));  // VT8372: 64 KiB window
    // The VT serial is offered with the other Writer model.
    const CliRun run =
        Run({"--sim-firmware", "3.37,0", "type=VT8372,LQ032", Load(), "download", "auto=2"});
    ASSERT_EQ(run.status, 0) << run.err;

    Bytes program(0x10000, 0xFF);
    std::copy(kProgram.begin(), kProgram.end(), program.begin());
    const std::uint16_t crc = Crc16Xmodem(program.data(), program.size());
    const Bytes config1 = Recorded("config1.bin");
    EXPECT_EQ(config1[2], 27);
    EXPECT_EQ(Slice(config1, 5, 4), (Bytes{0x00, 0x00, 0x00, 0x00}));  // 64 KiB, no info
    EXPECT_EQ(Le32(config1, 9), crc);
    EXPECT_EQ(Le32(config1, 13), 0u);  // no option word for the VT family
    // VT segment image: each record's data and its checksum byte; the table at 0x12000.
    Bytes image(0x20000, 0xFF);
    std::copy(kProgram.begin(), kProgram.end(), image.begin());
    image[7] = 0xC8;  // 0x100 - low byte of (07 + 00 + 00 + the data)
    const Bytes table = {0x00, 0x00, 0x00, 0x08};
    std::copy(table.begin(), table.end(), image.begin() + 0x12000);
    EXPECT_TRUE(Recorded("image.bin") == image);
    // Second message: record-image size, key length 16, no user data.
    const Bytes config2 = Recorded("config2.bin");
    EXPECT_EQ(Slice(config2, 0, 4), (Bytes{0x13, 0x00, 0x00, 0x10}));
    EXPECT_EQ(Slice(config2, 36, 8), Bytes(8, 0x00));
    EXPECT_EQ(Lines(test::ReadFile(dir / "rec" / "requests.log")).back(),
              Format("FB 1B 00 00 00 00 00 0F %02X %02X", crc >> 8, crc & 0xFF));
    EXPECT_EQ(LogPieces(), (std::vector<std::string>{"Pass\t\t0x 0", "Pass\t\t0x 0"}));
}

// The remaining types have no transfer image: the download stops at the file and nothing is
// reported as downloaded.
TEST_F(ProductionRunTest, OtherTypesHaveNoTransferImage) {
    test::ProductionFixture f;
    f.PlugWriter();
    f.settings.gDeviceType = 1;
    f.settings.ProductName = "KR5547";
    f.settings.StepState = 2;
    f.main.ProgramPath = "/work/p.h16";
    test::WriteFile(f.dir / "User" / "iH16.BIN", std::string(4096, '\xFF'));
    f.main.Click(main_ids::kDownload);
    EXPECT_EQ(f.op.messages,
              std::vector<std::string>{"Failed opening file:\nno transfer image for KR5547"});
    EXPECT_EQ(f.settings.StepState, 2);
}

TEST_F(ProductionRunTest, AFailedPieceEndsTheSessionWithStatusThree) {
    test::WriteFile(dir / "p.h16", H16At(0xC000));
    const CliRun run =
        Run({"--sim-result", "00,0D,00", "type=KR3579,LQ032", Load(), "download", "auto=3"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(LogPieces(),
              (std::vector<std::string>{"Pass\t\t0x 0", "Fail\t\t0x D", "Pass\t\t0x 0"}));
    EXPECT_NE(run.err.find("box: Process Fail, ErrCode=0x0d, ERR_Erase  !!!\n"), std::string::npos);
}

TEST_F(ProductionRunTest, ProcessStepsAndRefusals) {
    test::WriteFile(dir / "p.h16", H16At(0xC000));
    // A process button runs whatever the boxes; AUTO then needs the downloaded selection.
    CliRun run =
        Run({"type=KR3579,LQ032", Load(), "download", "process=erase,blank", "blank", "auto"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Blank Checking...\nProcessing......\n===== Process....OK. =====\n"),
              std::string::npos);
    EXPECT_NE(run.err.find("box: Please Press [Download to Buffer] again !!\nstep failed: auto\n"),
              std::string::npos);

    // Nothing downloaded: AUTO is refused, and that is no success.
    run = Run({"auto"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("box: Please assign [Type]\nstep failed: auto\n"), std::string::npos);
    // A wrong value is a command-line error, found before any step runs.
    run = Run({"process=erase,bogus"});
    EXPECT_EQ(run.status, 2);
}

// A production line must stop when its log does not record the pieces: the step whose piece
// could not be logged fails, and so does every AUTO while the log cannot be written.
TEST_F(ProductionRunTest, AnUnwritableLogFailsTheStep) {
    test::WriteFile(dir / "p.h16", H16At(0xC000));
    const auto full = std::make_error_code(std::errc::no_space_on_device);
    {
        // The header goes in; the first piece's line does not.
        test::RecordingFiles files;
        files.Fail("write log_*", full, true, 1);
        const CliRun run = Run({"type=KR3579,LQ032", Load(), "download", "auto=3"});
        EXPECT_EQ(run.status, 1);
        // One piece ran; the two after it did not.
        EXPECT_EQ(run.out.find("===== Process....OK. ====="),
                  run.out.rfind("===== Process....OK. ====="));
        EXPECT_NE(run.out.find("===== Process....OK. ====="), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("box: !!! This piece is not in the production log: Cannot write "),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(": No space left on device\nstep failed: auto=3\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(LogPieces(), std::vector<std::string>{});
    }
    {
        // No log at all: AUTO is refused.
        test::RecordingFiles files;
        files.Fail("write log_*", full, true);
        const CliRun run = Run({"type=KR3579,LQ032", Load(), "download", "auto"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.find("Processing......"), std::string::npos) << run.out;
        EXPECT_NE(
            run.err.find("box: !!! Refused: the production log cannot be written: Cannot write "),
            std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("step failed: auto\n"), std::string::npos) << run.err;
    }
}

// The installed program, as a production line calls it.
TEST_F(ProductionRunTest, TheProgramsExitStatus) {
    test::WriteFile(dir / "p.h16", H16At(0xC000));
    const std::string base = std::string(TAV_CLI_PATH) + " --workdir '" + dir.Path().string() +
                             "' --writer sim type=KR3579,LQ032 load=" + (dir / "p.h16").string() +
                             " download auto=3";
    int status = std::system((base + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(test::ExitStatus(status), 0);
    status = std::system((base + " --sim-result 00,0D,00 >/dev/null 2>&1").c_str());
    EXPECT_EQ(test::ExitStatus(status), 3);
}

}  // namespace
}  // namespace tav
