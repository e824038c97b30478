#include "production/line_stats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "production/piece_record.h"
#include "production/production_log.h"
#include "support/main_window_fixture.h"
#include "support/posix_bits.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

// The C library's time zone for the life of the object (POSIX rule texts need no zone files).
class ZoneForTest {
  public:
    explicit ZoneForTest(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
        test::SetEnvironment("TZ", zone);
        tzset();
    }
    ~ZoneForTest() {
        if (hadOld_)
            test::SetEnvironment("TZ", old_.c_str());
        else
            test::UnsetEnvironment("TZ");
        tzset();
    }

  private:
    std::string old_;
    bool hadOld_ = false;
};

constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

LocalTime At(int hour, int minute, int second) {
    return LocalTime{2026, 12, 13, hour, minute, second};
}

std::string Header(const std::string& product, std::uint32_t checksum) {
    return ProductionLogHeader(product, checksum);
}

TEST(PieceTime, IsoTimeCarriesTheOffsetOfItsDate) {
    ZoneForTest zone(kCentralEurope);
    EXPECT_EQ(IsoLocalTime(At(9, 5, 3)), "2026-12-13T09:05:03+01:00");
    EXPECT_EQ(IsoLocalTime(LocalTime{2026, 7, 1, 23, 59, 59}), "2026-07-01T23:59:59+02:00");
    ZoneForTest west("EST5");
    EXPECT_EQ(IsoLocalTime(At(0, 0, 0)), "2026-12-13T00:00:00-05:00");
    ZoneForTest utc("UTC0");
    EXPECT_EQ(IsoLocalTime(At(14, 0, 59)), "2026-12-13T14:00:59+00:00");
    EXPECT_EQ(*LocalInstant(LocalTime{1970, 1, 2, 0, 0, 0}), 86400);
}

// The name of a piece's result follows the product's type; a failed piece with code 0 never
// reads as a pass.
TEST(PieceResultName, NamesFollowTheTablesOfTheProductsType) {
    const struct {
        const char* product;
        std::uint8_t code;
        bool passed;
        const char* name;
    } cases[] = {
        {"KR3579", 0x00, true, "NO_ERR"},
        {"KR3579", 0x06, false, "ERR_TrimCode"},      // the table of most KR types
        {"KR5547", 0x06, false, "ERR_HIRC"},          // the two oldest KR types
        {"VT8372", 0x06, false, "ERR_EepromVerify"},  // the VT family
        {"KR3579", 0x1F, false, "Tav Checksum Not Match"},
        {"KR3579", 0x11, false, "0x11"},  // a code the table does not name
        {"KX9999", 0x04, false, "0x04"},  // a product the catalogue does not know
        {"KR3579", 0x00, false, "no result"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PieceResultName(c.product, c.code, c.passed), c.name) << c.product << c.code;
}

TEST(ProductionLogReader, ReadsBackWhatTheLogWrites) {
    const std::string bytes = Header("KR3579", 0xFFAB) +
                              ProductionLogLine(1, At(9, 5, 3), true, 0x00) +
                              ProductionLogLine(2, At(14, 0, 59), false, 0x1F) +
                              Header("VT8372 ", 0x1234567) +  // a second download, same second
                              ProductionLogLine(1, At(23, 59, 59), false, 0x0D);
    const ReadLog log = ParseProductionLog(bytes);
    EXPECT_EQ(log.unreadableLines, 0);
    ASSERT_EQ(log.sections.size(), 2u);
    EXPECT_EQ(log.sections[0].product, "KR3579");
    EXPECT_EQ(log.sections[0].checksum, 0xFFABu);
    ASSERT_EQ(log.sections[0].pieces.size(), 2u);
    const ReadLog::Piece& second = log.sections[0].pieces[1];
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(second.time.hour, 14);
    EXPECT_EQ(second.time.second, 59);
    EXPECT_FALSE(second.passed);
    EXPECT_EQ(second.code, 0x1F);
    EXPECT_EQ(log.sections[0].pieces[0].time.hour, 9);
    EXPECT_EQ(log.sections[1].product, "VT8372 ");
    EXPECT_EQ(log.sections[1].checksum, 0x1234567u);
    ASSERT_EQ(log.sections[1].pieces.size(), 1u);
    EXPECT_EQ(log.sections[1].pieces[0].code, 0x0D);
    // Lines ended CR LF by an editor on another system read the same.
    std::string crlf;
    for (char c : bytes) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const ReadLog again = ParseProductionLog(crlf);
    EXPECT_EQ(again.unreadableLines, 0);
    EXPECT_EQ(again.sections.size(), 2u);
}

// Guards against a damaged line being taken for a piece by a reader that guesses.
TEST(ProductionLogReader, EveryLineNotExactlyAsWrittenIsUnreadable) {
    const std::string header = Header("KR3579", 0x0A);
    const char* const lines[] = {
        "000001\t2026/12/13\t 9:05:03\tPass\t\t0x 0",   // cut short: no line feed
        "000001\t2026/12/13\t 9:05:03\tPass\t\t0x0\n",  // code in one place
        "000001\t2026/12/13\t 9:05:03\tpass\t\t0x 0\n",
        "000001\t2026/12/13\t 9:05:03\tPass\t0x 0\n",
        "000001\t2026/12/13\t9:05:03\tPass\t\t0x 0\n",
        "000001\t2026/02/30\t 9:05:03\tPass\t\t0x 0\n",  // no such day
        "000001\t2026/12/13\t24:05:03\tPass\t\t0x 0\n",
        "000001\t2026/12/13\t 9:60:03\tPass\t\t0x 0\n",
        "000001\t2026/12/13\t 9:05:03\tFail\t\t0x1f\n",  // lower-case hex
        "000001\t2026/12/13\t 9:05:03\tFail\t\t0x1FF\n",
        "00001\t2026/12/13\t 9:05:03\tPass\t\t0x 0\n",   // fewer than six digits
        "000000\t2026/12/13\t 9:05:03\tPass\t\t0x 0\n",  // no piece has number 0
        "1234567890\t2026/12/13\t 9:05:03\tPass\t\t0x 0\n",
        "000001\t2026/12/13\t 9:05:03\tPass\t\t0x 0 \n",
        "\n",
        "Tav CheckSum = 0x0A\n",  // a header line out of place
        "garbage\x80\xff\n",
    };
    for (const char* line : lines) {
        const ReadLog log = ParseProductionLog(header + line);
        EXPECT_EQ(log.unreadableLines, 1) << line;
        ASSERT_EQ(log.sections.size(), 1u);
        EXPECT_TRUE(log.sections[0].pieces.empty()) << line;
    }
    const std::string piece = ProductionLogLine(1, At(9, 5, 3), true, 0);
    // Pieces belong to no set-up before a header, nor after a header without its checksum.
    EXPECT_EQ(ParseProductionLog(piece + header).unreadableLines, 1);
    const ReadLog headless =
        ParseProductionLog(header + piece + "Product : KR3548\nTav CheckSum = 0xZZ\n" + piece);
    EXPECT_EQ(headless.unreadableLines, 3);  // the product line, the checksum line, the piece
    ASSERT_EQ(headless.sections.size(), 1u);
    EXPECT_EQ(headless.sections[0].pieces.size(), 1u);
}

TEST(ProductionLogReader, OnlyLogNamesAreLogs) {
    EXPECT_TRUE(IsProductionLogName("log_20261213093015.txt"));
    for (const char* name : {"log_20261213093015.txt.sent", "log_2026121309301.txt",
                             "Log_20261213093015.txt", "log_2026121309301x.txt", "notes.txt"})
        EXPECT_FALSE(IsProductionLogName(name)) << name;
}

// Two logs, two products, a log that is not one, and the edges of the last hour.
class LogFolderStats : public ::testing::Test {
  protected:
    void Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(dir / "Log");
        test::WriteFile(dir / "Log" / name, bytes);
    }
    LineStats Read(const LocalTime& now) {
        LineStats stats;
        std::string error;
        EXPECT_TRUE(ReadLogFolderStats(dir / "Log", "bench-3", now, stats, error)) << error;
        return stats;
    }

    ZoneForTest zone{kCentralEurope};
    test::TempDir dir;
};

TEST_F(LogFolderStats, CountsPerStationAndProductWithTheLastHour) {
    Write("log_20261213080000.txt",
          Header("KR3579", 0xFFAB) +
              ProductionLogLine(1, At(8, 30, 15), true, 0) +  // exactly an hour
              ProductionLogLine(2, At(8, 30, 16), false, 0x04) +
              ProductionLogLine(3, At(9, 0, 0), false, 0x04) + "broken line\n");
    Write("log_20261213090000.txt",
          Header("KR3579", 0xFFAB) + ProductionLogLine(1, At(9, 30, 15), true, 0) +  // now
              ProductionLogLine(2, At(9, 30, 16), false, 0x1F) +                     // after now
              Header("VT8372", 0x77) + ProductionLogLine(1, At(7, 0, 0), false, 0x06));
    Write("log_20261213100000.txt.sent", ProductionLogLine(1, At(9, 0, 0), false, 1));
    const LineStats stats = Read(At(9, 30, 15));
    EXPECT_EQ(stats.unreadableLines, 1);
    ASSERT_EQ(stats.rows.size(), 2u);
    const LineStatsRow& kr = stats.rows[0];
    EXPECT_EQ(kr.station, "bench-3");
    EXPECT_EQ(kr.product, "KR3579");
    EXPECT_EQ(kr.pieces, 5);
    EXPECT_EQ(kr.passed, 2);
    EXPECT_EQ(kr.failed, 3);
    EXPECT_EQ(kr.piecesLastHour, 3);  // 8:30:16, 9:00:00, 9:30:15
    EXPECT_EQ(kr.passedLastHour, 1);
    EXPECT_EQ(kr.failuresByResult,
              (std::map<std::string, int>{{"ERR_Verify", 2}, {"Tav Checksum Not Match", 1}}));
    EXPECT_EQ(YieldText(kr), "40.0");
    const LineStatsRow& vt = stats.rows[1];
    EXPECT_EQ(vt.product, "VT8372");
    EXPECT_EQ(vt.pieces, 1);
    EXPECT_EQ(vt.piecesLastHour, 0);
    EXPECT_EQ(vt.failuresByResult, (std::map<std::string, int>{{"ERR_EepromVerify", 1}}));

    EXPECT_EQ(StatsTable(stats, StatsSource::LocalLogs, "2026-12-13T09:30:15+01:00"),
              "Line statistics from the local Log folder at 2026-12-13T09:30:15+01:00\n"
              "Station  Product  Pieces  Passed  Failed  Yield %  Last hour  Failures\n"
              "bench-3  KR3579        5       2       3     40.0          3  "
              "ERR_Verify: 2, Tav Checksum Not Match: 1\n"
              "bench-3  VT8372        1       0       1      0.0          0  ERR_EepromVerify: 1\n"
              "Unreadable log lines: 1\n");
    EXPECT_EQ(StatsJson(stats, StatsSource::LocalLogs, "2026-12-13T09:30:15+01:00"),
              "{\"source\":\"log\",\"time\":\"2026-12-13T09:30:15+01:00\",\"unreadableLines\":1,"
              "\"rows\":[{\"station\":\"bench-3\",\"product\":\"KR3579\",\"pieces\":5,"
              "\"passed\":2,\"failed\":3,\"yield\":40.0,\"piecesLastHour\":3,\"passedLastHour\":1,"
              "\"failuresByResult\":{\"ERR_Verify\":2,\"Tav Checksum Not Match\":1}},"
              "{\"station\":\"bench-3\",\"product\":\"VT8372\",\"pieces\":1,\"passed\":0,"
              "\"failed\":1,\"yield\":0.0,\"piecesLastHour\":0,\"passedLastHour\":0,"
              "\"failuresByResult\":{\"ERR_EepromVerify\":1}}]}\n");
}

TEST_F(LogFolderStats, NoLogsNoRowsAndAnUnreadableLogFails) {
    const LineStats none = Read(At(9, 30, 15));
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(StatsTable(none, StatsSource::Database, "T"),
              "Line statistics from the line database at T\nNo pieces.\n");
    EXPECT_EQ(StatsJson(none, StatsSource::Database, "T"),
              "{\"source\":\"database\",\"time\":\"T\",\"unreadableLines\":0,\"rows\":[]}\n");
    // A log the program cannot read would leave its pieces out of the figures.
    Write("log_20261213080000.txt", Header("KR3579", 1));
    std::filesystem::permissions(dir / "Log" / "log_20261213080000.txt",
                                 std::filesystem::perms::none);
    if (std::FILE* f = std::fopen((dir / "Log" / "log_20261213080000.txt").string().c_str(), "r")) {
        std::fclose(f);
        GTEST_SKIP() << "running with rights that read any file";
    }
    LineStats stats;
    std::string error;
    EXPECT_FALSE(ReadLogFolderStats(dir / "Log", "s", At(9, 30, 15), stats, error));
    EXPECT_NE(error.find("log_20261213080000.txt"), std::string::npos) << error;
}

// Rows that come from the line database are brought into the same order and merged.
TEST(LineStatsRows, SortedByStationThenProductAsBytes) {
    std::vector<LineStatsRow> rows = {
        {"b", "KR3579", 1, 1, 0, 1, {}},
        {"a", "\xe4KR", 2, 0, 2, 0, {{"ERR_Blank", 2}}},
        {"a", "KR3579", 1, 0, 1, 1, {{"ERR_Blank", 1}}},
        {"a", "KR3579", 1, 0, 1, 0, {{"ERR_Verify", 1}}},
    };
    SortStatsRows(rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].product, "KR3579");
    EXPECT_EQ(rows[0].pieces, 2);
    EXPECT_EQ(rows[0].piecesLastHour, 1);
    EXPECT_EQ(rows[0].failuresByResult,
              (std::map<std::string, int>{{"ERR_Blank", 1}, {"ERR_Verify", 1}}));
    EXPECT_EQ(rows[1].product, "\xe4KR");  // bytes above 0x7F after the letters
    EXPECT_EQ(rows[2].station, "b");
    EXPECT_EQ(YieldText(LineStatsRow{"s", "p", 3, 2, 1, 0, {}}), "66.7");
}

// The window tells a piece only once its line is on the disk; a piece whose line waits is
// told when the log takes it.
class PieceListener : public ::testing::Test, public test::MainWindowFixture {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "Log");
        settings.ProductName = "KR3579";
        settings.gH16_Checksum = 0xFF00;
        settings.gInfo_Checksum = 0xAB;
        main.AddPieceListener([this](const LoggedPiece& piece) {
            told.push_back(piece);
            linesOnDisk.push_back(test::ReadFile(settings.LogFilePath));
        });
    }
    std::vector<LoggedPiece> told;
    std::vector<std::string> linesOnDisk;
};

TEST_F(PieceListener, APieceIsToldAfterItsLineIsOnTheDisk) {
    main.OpenProductionLog();
    main.LogPiece(false, 0x04);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].logFile, "log_20261213093015.txt");
    EXPECT_EQ(told[0].number, 1);
    EXPECT_EQ(told[0].product, "KR3579");
    EXPECT_EQ(told[0].checksum, 0xFFABu);
    EXPECT_EQ(told[0].resultCode, 0x04);
    EXPECT_FALSE(told[0].passed);
    EXPECT_EQ(told[0].time.minute, 30);
    EXPECT_NE(linesOnDisk[0].find("000001\t2026/12/13\t 9:30:15\tFail\t\t0x 4\n"),
              std::string::npos);
    // The product of the log's header, even when the settings change afterwards.
    settings.ProductName = "KR3548";
    main.LogPiece(true, 0);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].product, "KR3579");
}

TEST_F(PieceListener, APieceWhoseLineWaitsIsToldWhenTheLogTakesIt) {
    main.OpenProductionLog();
    const std::filesystem::path log = settings.LogFilePath;
    // The log's place taken by a folder: its lines cannot be written.
    std::filesystem::rename(log, dir / "kept");
    std::filesystem::create_directory(log);
    main.LogPiece(true, 0);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(main.LogIncomplete());
    std::filesystem::remove(log);
    std::filesystem::rename(dir / "kept", log);
    main.OpenProductionLog();  // the next download gives the last log its lines first
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].number, 1);
    EXPECT_NE(linesOnDisk[0].find("000001\t"), std::string::npos);
}

}  // namespace
}  // namespace tav
