#include "production/production_log.h"

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "support/main_window_fixture.h"
#include "support/recording_files.h"

namespace tav {
namespace {

using namespace main_ids;

TEST(ProductionLog, FileNameIsTheLocalTimeOfTheDownload) {
    EXPECT_EQ(ProductionLogName(LocalTime{2025, 3, 2, 9, 5, 3}), "log_20250302090503.txt");
    EXPECT_EQ(ProductionLogName(LocalTime{2024, 12, 31, 23, 59, 59}), "log_20241231235959.txt");
}

TEST(ProductionLog, LinesAreTabSeparatedWithLineFeeds) {
    EXPECT_EQ(
        ProductionLogHeader("KR3579", 0x0A),
        "Product : KR3579\nTav CheckSum = 0x0A\n\n#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n");
    EXPECT_EQ(ProductionLogHeader("VT5200 ", 0x1234567),
              "Product : VT5200 \nTav CheckSum = "
              "0x1234567\n\n#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n");
    EXPECT_EQ(ProductionLogLine(1, LocalTime{2025, 3, 2, 9, 5, 3}, true, 0),
              "000001\t2025/03/02\t 9:05:03\tPass\t\t0x 0\n");
    EXPECT_EQ(ProductionLogLine(123456, LocalTime{2025, 11, 22, 14, 0, 59}, false, 0x1F),
              "123456\t2025/11/22\t14:00:59\tFail\t\t0x1F\n");
    EXPECT_EQ(ProductionCounterText(1, 1), "PASS: 1 pcs / FAIL: 1 pcs");
}

class ProductionLogWindow : public ::testing::Test, public test::MainWindowFixture {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "Log");
        settings.ProductName = "KR3579";
        settings.gH16_Checksum = 0x00FF00;
        settings.gInfo_Checksum = 0x0000AB;
    }
};

TEST_F(ProductionLogWindow, TwoPiecesAreCountedAndLogged) {
    main.OpenProductionLog();
    EXPECT_EQ(settings.LogFilePath, (dir / "Log" / "log_20261213093015.txt").string());
    main.LogPiece(true, 0x00);
    clock.Sleep(std::chrono::seconds(2));
    main.LogPiece(false, 0x0D);
    EXPECT_EQ(test::ReadFile(settings.LogFilePath),
              "Product : KR3579\n"
              "Tav CheckSum = 0xFFAB\n\n"
              "#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n"
              "000001\t2026/12/13\t 9:30:15\tPass\t\t0x 0\n"
              "000002\t2026/12/13\t 9:30:17\tFail\t\t0x D\n");
    EXPECT_EQ(settings.PassCount, 1);
    EXPECT_EQ(settings.FailCount, 1);
    EXPECT_EQ(main.Text(kCounter), "PASS: 1 pcs / FAIL: 1 pcs");
    EXPECT_TRUE(main.MessageLines().empty());
}

// Two downloads within one second share the log name; the earlier pieces must stay.
TEST_F(ProductionLogWindow, ANewLogInTheSameSecondKeepsTheEarlierPieces) {
    main.OpenProductionLog();
    main.LogPiece(true, 0x00);
    main.OpenProductionLog();
    main.LogPiece(false, 0x0D);
    const std::string header =
        "Product : KR3579\nTav CheckSum = 0xFFAB\n\n#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n";
    EXPECT_EQ(test::ReadFile(settings.LogFilePath),
              header + "000001\t2026/12/13\t 9:30:15\tPass\t\t0x 0\n" + header +
                  "000002\t2026/12/13\t 9:30:15\tFail\t\t0x D\n");
}

// A log that cannot be written is told at once, naming the file and the system's reason, and
// again for each piece it does not record; the pieces still count.
TEST_F(ProductionLogWindow, AnUnwritableLogIsReportedForEachPieceAndTheCountersStillMove) {
    // A file where the Log folder should be: a missing folder would be made again.
    std::filesystem::remove_all(dir / "Log");
    test::WriteFile(dir / "Log", "");
    main.OpenProductionLog();
    main.LogPiece(true, 0);
    main.LogPiece(false, 4);
    const std::string reason = "Cannot write " + settings.LogFilePath + ": Not a directory";
    EXPECT_EQ(main.MessageLines(),
              (std::vector<std::string>{"!!! Refused: the production log cannot be written: " + reason,
                                        "!!! This piece is not in the production log: " + reason,
                                        "!!! This piece is not in the production log: " + reason}));
    EXPECT_EQ(op.messages.size(), 2u);
    EXPECT_TRUE(main.LogIncomplete());
    EXPECT_EQ(settings.PassCount, 1);
    EXPECT_EQ(settings.FailCount, 1);
    EXPECT_EQ(main.Text(kCounter), "PASS: 1 pcs / FAIL: 1 pcs");

    // Once the folder is there, the next piece's line brings the header and the lines the log
    // lacked with it.
    std::filesystem::remove(dir / "Log");
    std::filesystem::create_directories(dir / "Log");
    main.LogPiece(true, 0);
    EXPECT_FALSE(main.LogIncomplete());
    EXPECT_EQ(test::ReadFile(settings.LogFilePath),
              "Product : KR3579\nTav CheckSum = 0xFFAB\n\n"
              "#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n"
              "000001\t2026/12/13\t 9:30:15\tPass\t\t0x 0\n"
              "000002\t2026/12/13\t 9:30:15\tFail\t\t0x 4\n"
              "000003\t2026/12/13\t 9:30:15\tPass\t\t0x 0\n");
}

// A disk that fills up in the middle of a line leaves no torn line and no later line glued to
// one: the line is written whole, later, or not at all.
TEST_F(ProductionLogWindow, AFullDiskTearsNoLine) {
    main.OpenProductionLog();
    main.LogPiece(true, 0);
    {
        test::RecordingFiles files;
        files.Fail("write log_20261213093015.txt",
                   std::make_error_code(std::errc::no_space_on_device));
        main.LogPiece(false, 0x0D);
    }
    const std::string header =
        "Product : KR3579\nTav CheckSum = 0xFFAB\n\n#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n";
    EXPECT_EQ(test::ReadFile(settings.LogFilePath),
              header + "000001\t2026/12/13\t 9:30:15\tPass\t\t0x 0\n");
    const std::string message = "!!! This piece is not in the production log: Cannot write " +
                                settings.LogFilePath + ": No space left on device";
    EXPECT_EQ(main.MessageLines(), std::vector<std::string>{message});
    EXPECT_EQ(op.messages, std::vector<std::string>{message});
    EXPECT_EQ(main.Text(kCounter), "PASS: 1 pcs / FAIL: 1 pcs");
    main.LogPiece(true, 0);
    EXPECT_EQ(test::ReadFile(settings.LogFilePath),
              header + "000001\t2026/12/13\t 9:30:15\tPass\t\t0x 0\n" +
                  "000002\t2026/12/13\t 9:30:15\tFail\t\t0x D\n" +
                  "000003\t2026/12/13\t 9:30:15\tPass\t\t0x 0\n");
}

}  // namespace
}  // namespace tav
