// The stats step and the --results file: from the production logs on the virtual Writer, and
// from a line database that answers as the tests tell it.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "app/clocks.h"
#include "app/null_bridge.h"
#include "cli/steps.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

// TAV_SOURCE_DIR comes from the build. The sample program is read from the source tree's examples
// folder, not from the temporary directory.
const std::string kSample = std::string(TAV_SOURCE_DIR) + "/examples/kr35xx-KR3579.h16";

// Splits the text at newlines. A trailing newline adds no empty last element, and an empty text
// gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(CliStats, ResultsFollowTheLogAndStatsCountTheLogs) {
    test::TempDir dir;
    const std::string results = (dir / "results.jsonl").string();
    // --sim-result gives the three pieces of auto=3 the result codes 00, 0D and 00 in turn, so
    // only the second piece fails, with ERR_Erase. With that one failure the run exits with status
    // 3.
    const test::CliRun run = test::RunOnSim(
        dir, {"type=KR3579,LQ032", "load=" + kSample, "download", "auto=3", "stats", "stats=json"},
        {"--sim-result", "00,0D,00", "--results", results});
    EXPECT_EQ(run.status, 3) << run.err;

    // One object per piece, in the order of the log, naming the log and the virtual Writer.
    const std::vector<std::string> pieces = Lines(test::ReadFile(results));
    ASSERT_EQ(pieces.size(), 3u);
    // Piece 2 must match this pattern in full: a log name with a 14-digit stamp, a time with its
    // UTC offset, a 2 to 8 digit hex checksum, and ERR_Erase. The captured log name is then
    // checked to exist under Log.
    const std::regex piece(
        R"re(\{"station":"[^"]*","writer":"sim-0","logFile":"(log_\d{14}\.txt)","piece":2,)re"
        R"re("time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d","product":"KR3579",)re"
        R"re("checksum":"0x[0-9A-F]{2,8}","resultCode":"0x0D","resultName":"ERR_Erase",)re"
        R"re("passed":false\})re");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(pieces[1], match, piece)) << pieces[1];
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Log" / match[1].str()));
    EXPECT_NE(pieces[0].find("\"piece\":1,"), std::string::npos);
    EXPECT_NE(pieces[0].find("\"resultCode\":\"0x00\",\"resultName\":\"NO_ERR\",\"passed\":true}"),
              std::string::npos);

    // The table, then the same as JSON, after the message lines.
    const std::string table = run.out.substr(run.out.find("Line statistics from the local Log"));
    const std::vector<std::string> lines = Lines(table);
    ASSERT_GE(lines.size(), 4u) << table;
    EXPECT_EQ(lines[1], "Station  Product  Pieces  Passed  Failed  Yield %  Last hour  Failures");
    // Searched for rather than compared whole, because the station column comes first and is not
    // fixed here. The yield is 2 passed of 3 pieces, which is 66.7 percent.
    EXPECT_NE(lines[2].find("KR3579        3       2       1     66.7          3  ERR_Erase: 1"),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[3].find("{\"source\":\"log\",\"time\":\""), std::string::npos);
    EXPECT_NE(lines[3].find("\"product\":\"KR3579\",\"pieces\":3,\"passed\":2,\"failed\":1,"
                            "\"yield\":66.7,\"piecesLastHour\":3,\"passedLastHour\":2,"
                            "\"failuresByResult\":{\"ERR_Erase\":1}}]}"),
              std::string::npos)
        << lines[3];
}

// Guards against pieces being programmed while the record that the line's scripts read
// cannot be written.
TEST(CliStats, AResultsFileThatCannotBeWrittenStopsBeforeAnyPiece) {
    test::TempDir dir;
    // A directory sits at the results path, so the file cannot be opened. The session must refuse
    // before download, and the missing Log folder shows that no piece was logged.
    std::filesystem::create_directory(dir / "taken");
    const test::CliRun run =
        test::RunOnSim(dir, {"type=KR3579,LQ032", "load=" + kSample, "download", "auto=2"},
                       {"--results", (dir / "taken").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tavwriter-cli: the results file cannot be written: "),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "Log"))
        << "the session stopped before the window started";
    // An empty --results value is a usage error with status 2, and so is stats=csv.
    EXPECT_EQ(test::RunOnSim(dir, {"list"}, {"--results", ""}).status, 2);
    EXPECT_EQ(test::RunOnSim(dir, {"stats=csv"}).status, 2);
}

// A line database that answers ReadStats as told; the other calls are not made by stats.
class FakeLine : public LineRecords {
  public:
    bool InitSchema(std::string&) override { return false; }
    bool ShipPieces(const std::vector<LinePiece>&, std::string&) override { return false; }
    bool ShipDownload(const LineDownload&, std::string&) override { return false; }
    ReserveOutcome Reserve(const SerialRange&, SerialRange&, std::string&) override {
        return ReserveOutcome::Unreachable;
    }
    // Records the time it was asked with, hands back the preset rows and refusal, and succeeds
    // only when the refusal is empty.
    bool ReadStats(const std::string& now, std::vector<LineStatsRow>& rows,
                   std::string& reason) override {
        asked = now;
        rows = answer;
        reason = refusal;
        return refusal.empty();
    }
    // Each test sets these before running a step.
    std::vector<LineStatsRow> answer;
    std::string refusal;
    // Stays empty until ReadStats is called, so an empty value shows the database was never asked.
    std::string asked;
};

class CliStatsFromDatabase : public ::testing::Test {
  protected:
    // The virtual clock fixes the time that stats sends to the database. The bridge has no Writer,
    // since stats reads only logs or the database.
    CliStatsFromDatabase()
        : clock(LocalTime{2026, 12, 13, 9, 30, 15}),
          op(err, {}),
          main(settings, CMainDlg::Ports{op, clock, bridge, nullptr}) {
        settings.BaseFolder = dir.Path().string();
        // A local log that the database must not be mixed with.
        std::filesystem::create_directories(dir / "Log");
        // This is a log for another product. If stats mixed the local log into the database
        // answer, a KR3548 row would appear and the output would not be four lines.
        test::WriteFile(dir / "Log" / "log_20261213090000.txt",
                        "Product : KR3548\nTav CheckSum = 0x01\n\n");
    }
    cli::StepOutcome Step(const std::string& word) {
        // The context carries the fake database and the station name bench-3. StepTable().at
        // throws for any step name it does not hold.
        cli::StepContext context{main, settings, op, options, out, &line, "bench-3"};
        const cli::Step step = cli::ParseStep(word);
        return cli::StepTable().at(step.name).handler(context, step);
    }

    test::TempDir dir;
    std::ostringstream out, err;
    SessionSettings settings;
    VirtualClock clock;
    NullBridge bridge;
    cli::CliOperator op;
    cli::CliOptions options;
    CMainDlg main;
    FakeLine line;
};

TEST_F(CliStatsFromDatabase, TheDatabasesRowsAreShownInTheirOrder) {
    // Each row gives station, product, pieces, passed, failed and pieces in the last hour, then
    // its failures by result name.
    line.answer = {{"bench-4", "KR3579", 2, 2, 0, 1, {}},
                   {"bench-3", "KR3579", 4, 3, 1, 4, {{"ERR_Verify", 1}}}};
    ASSERT_EQ(Step("stats"), cli::StepOutcome::Ok) << err.str();
    EXPECT_FALSE(line.asked.empty());
    // The first 20 characters are the clock's time followed by the offset sign, so the database is
    // asked with a local time and its offset.
    EXPECT_EQ(line.asked.substr(0, 20), "2026-12-13T09:30:15+");
    const std::vector<std::string> lines = Lines(out.str());
    // The four lines are the header with the time, the column row and the two database rows, with
    // no row from the local log.
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_EQ(lines[0], "Line statistics from the line database at " + line.asked);
    // bench-3 is printed before bench-4 even though the fake answered bench-4 first. Its 3 passed
    // of 4 pieces give 75.0 percent.
    EXPECT_EQ(lines[2],
              "bench-3  KR3579        4       3       1     75.0          4  ERR_Verify: 1");
    EXPECT_EQ(lines[3], "bench-4  KR3579        2       2       0    100.0          1");
    // Clearing the output lets the JSON check start at position 0.
    out.str("");
    ASSERT_EQ(Step("stats=json"), cli::StepOutcome::Ok);
    // rfind from position 0 only tests whether the output starts with this text.
    EXPECT_EQ(out.str().rfind("{\"source\":\"database\",\"time\":", 0), 0u) << out.str();
}

TEST_F(CliStatsFromDatabase, ADatabaseThatCannotAnswerFailsTheStepNamingWhy) {
    // The fake's refusal text appears unchanged after the tool's own prefix, and nothing reaches
    // standard output.
    line.refusal = "could not connect to server: Connection refused";
    EXPECT_EQ(Step("stats=json"), cli::StepOutcome::Failed);
    EXPECT_EQ(err.str(),
              "tavwriter-cli: the line statistics cannot be read from the line database: "
              "could not connect to server: Connection refused\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tav
