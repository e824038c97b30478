// The line database against a real PostgreSQL server that the tests start themselves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <regex>
#include <thread>

#include "app/clocks.h"
#include "line/pg_line_records.h"
#include "line/pg_server.h"
#include "production/line_outbox.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// One server for the whole program; each test has a database of its own.
class LineDatabase : public ::testing::Test {
  protected:
    // With no PostgreSQL binaries found, server_ stays null, so every SetUp below skips its test
    // rather than failing it.
    static void SetUpTestSuite() {
        if (test::PgServer::BinFolder().empty()) return;
        server_ = new test::PgServer();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // The outage test stops and restarts the shared server, so each test starts it again if it is
    // down; a failed start fails the test with the server's own error text.
    void SetUp() override {
        if (!server_) GTEST_SKIP() << test::kNoPostgres;
        if (!server_->Running()) server_->Start();
        ASSERT_TRUE(server_->Running()) << server_->Error();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test's database is named after the test, lowercased, so a test named PiecesArrive
        // gets the database t_piecesarrive; connection_ is what NewDatabase returns for it.
        database_ = "t_" + std::string(info->name());
        for (char& c : database_)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        connection_ = server_->NewDatabase(database_);
    }
    // Runs SQL in this test's database; the expectations show rows as fields joined by '|', each
    // row ending in a newline.
    std::string Sql(const std::string& sql) { return server_->Sql(database_, sql); }
    // A working folder whose [Line] names this test's database.
    void SetLine(const test::TempDir& dir, const std::string& station,
                 const std::string& more = {}) {
        // The settings file uses CR LF line ends; more is appended after the Station line and can
        // hold further [Line] keys.
        test::WriteFile(dir / "tavwriter.ini", "[Line]\r\nDatabase=" + connection_ +
                                                   "\r\nStation=" + station + "\r\n" + more);
    }

    static test::PgServer* server_;
    std::string database_;
    std::string connection_;
};
test::PgServer* LineDatabase::server_ = nullptr;

// A small Intel HEX program: one data record followed by the end record.
const std::string kProgram = ":04C00000021010001A\r\n:00000001FF\r\n";

// Rewrites p.h16 on each call and returns the steps type, load and download, followed by the
// caller's extra steps.
std::vector<std::string> Production(const test::TempDir& dir, std::vector<std::string> more,
                                    const std::string& type = "type=KR3579,LQ032") {
    test::WriteFile(dir / "p.h16", kProgram);
    std::vector<std::string> steps{type, "load=" + (dir / "p.h16").string(), "download"};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Five pieces reach the database directly; three are made while it is down and stay only in the
// log; sync fails with status 1 while it is down and ships the three once it is back.
TEST_F(LineDatabase, PiecesArriveOnceThroughAnOutageAndSyncShipsTheRest) {
    test::TempDir dir;
    SetLine(dir, "st1");
    const test::CliRun init = test::RunOnSim(dir, {"line-init"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(Sql("SELECT version FROM schema_version"), "1\n");

    const test::CliRun first = test::RunOnSim(dir, Production(dir, {"auto=5"}));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Sql("SELECT count(*) FROM pieces"), "5\n");

    // The server goes away: production goes on, the log keeps the pieces.
    ASSERT_TRUE(server_->Stop());
    const test::CliRun down = test::RunOnSim(dir, Production(dir, {"auto=3"}));
    EXPECT_EQ(down.status, 0) << down.err;
    const test::CliRun syncDown = test::RunOnSim(dir, {"sync"});
    EXPECT_EQ(syncDown.status, 1);
    EXPECT_NE(syncDown.err.find("the line database cannot be reached: "), std::string::npos)
        << syncDown.err;

    ASSERT_TRUE(server_->Start());
    const test::CliRun sync = test::RunOnSim(dir, {"sync"});
    EXPECT_EQ(sync.status, 0) << sync.err;
    // A distinct count equal to the plain count shows that no (log_file, piece) pair was shipped
    // twice; two downloads means one row for each production run.
    EXPECT_EQ(Sql("SELECT count(*), count(DISTINCT (log_file, piece)) FROM pieces"), "8|8\n");
    EXPECT_EQ(Sql("SELECT count(*), min(station), max(product) FROM downloads"), "2|st1|KR3579\n");
    // Shipping again after everything is there changes nothing.
    EXPECT_EQ(test::RunOnSim(dir, {"sync"}).status, 0);
    EXPECT_EQ(Sql("SELECT count(*) FROM pieces"), "8\n");
    // The earliest piece is piece 1, stored as passed ('t') with the result name NO_ERR.
    EXPECT_EQ(Sql("SELECT piece, passed, result_name FROM pieces ORDER BY time, piece LIMIT 1"),
              "1|t|NO_ERR\n");
}

// What stats prints from the line database and from the Log folder, the source, the time and
// the station's name aside (a station without [Line] has no name).
std::string StatsFigures(const std::string& out) {
    // Takes the first JSON line in the output; if there is none, the returned text names the
    // output, so the comparison fails and shows it.
    const std::size_t at = out.find("{\"source\":");
    if (at == std::string::npos) return "no JSON in: " + out;
    // When no newline follows, find gives npos and substr takes the rest of the output.
    std::string json = out.substr(at, out.find('\n', at) - at);
    // The source, the time and the station differ between the two readings by nature, so they are
    // cut out before comparing.
    json = std::regex_replace(json, std::regex(R"("source":"[^"]*","time":"[^"]*")"), "");
    return std::regex_replace(json, std::regex(R"("station":"[^"]*")"), "");
}

TEST_F(LineDatabase, StatsFromTheDatabaseAndFromTheLogsAgree) {
    test::TempDir dir;
    SetLine(dir, "st1");
    // The four pieces get results 00, 0D, 00, 0D, so two pass and two fail, which the database
    // figures below confirm.
    const test::CliRun run =
        test::RunOnSim(dir, Production(dir, {"auto=4", "sync"}), {"--sim-result", "00,0D,00,0D"});
    ASSERT_EQ(run.status, 3) << run.err;
    const test::CliRun fromDatabase = test::RunOnSim(dir, {"stats=json"});
    ASSERT_EQ(fromDatabase.status, 0) << fromDatabase.err;
    EXPECT_NE(fromDatabase.out.find("\"pieces\":4,\"passed\":2,\"failed\":2,"), std::string::npos)
        << fromDatabase.out;

    // An empty settings file has no [Line], so stats reads the Log folder instead of the database.
    test::WriteFile(dir / "tavwriter.ini", "");
    const test::CliRun fromLogs = test::RunOnSim(dir, {"stats=json"});
    ASSERT_EQ(fromLogs.status, 0) << fromLogs.err;
    EXPECT_EQ(StatsFigures(fromDatabase.out), StatsFigures(fromLogs.out));
}

// Station A reserves 100..200, stored with lower 100 and upper 201, an exclusive upper bound, as
// the query below shows.
TEST_F(LineDatabase, AnOverlappingRangeIsRefusedBeforeTheWriterHearsOfItTheSameRangeIsNot) {
    test::TempDir a, b;
    SetLine(a, "line-A");
    SetLine(b, "line-B");
    const test::CliRun first =
        test::RunOnSim(a, Production(a, {}, "type=KR3579,LQ032,rolling=100:1:200"));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Sql("SELECT station, lower(serials), upper(serials) FROM serial_ranges"),
              "line-A|100|201\n");

    // What the second station's Writer hears without a download, and with the refused one.
    const fs::path base = b / "base", refused = b / "refused";
    test::RunOnSim(b, Production(b, {}, "type=KR3579,LQ032,rolling=150:1:300"), {});
    std::vector<std::string> steps = Production(b, {}, "type=KR3579,LQ032,rolling=150:1:300");
    // Dropping the last step, download, records what the Writer hears when no download is
    // attempted.
    steps.pop_back();
    test::RunOnSim(b, steps, {"--sim-record", base.string()});
    const test::CliRun second =
        test::RunOnSim(b, Production(b, {}, "type=KR3579,LQ032,rolling=150:1:300"),
                       {"--sim-record", refused.string()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("box: Rolling code 150..300 of KR3579 overlaps 100..200, held by "
                              "station line-A.\\nThe download is refused.\n"),
              std::string::npos)
        << second.err;
    // The refused download wrote no image or configuration, and the Writer heard exactly what it
    // hears with no download at all.
    EXPECT_FALSE(fs::exists(refused / "image.bin"));
    EXPECT_FALSE(fs::exists(refused / "config1.bin"));
    EXPECT_EQ(test::ReadFile(refused / "requests.log"), test::ReadFile(base / "requests.log"));

    // The first station again with its own range (a restart): accepted.
    const test::CliRun again =
        test::RunOnSim(a, Production(a, {"auto"}, "type=KR3579,LQ032,rolling=100:1:200"));
    // Reserving the range it already holds is accepted, and no second row is added.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Sql("SELECT count(*) FROM serial_ranges"), "1\n");
}

TEST_F(LineDatabase, ARollingDownloadWithTheDatabaseDownIsRefusedUnlessTheSettingAllowsIt) {
    test::TempDir dir;
    // The rolling setting 1:1:9 appears in the messages as the range 1..9.
    const std::string steps = "type=KR3579,LQ032,rolling=1:1:9";
    test::WriteFile(dir / "tavwriter.ini",
                    "[Line]\r\nDatabase=host=/nonexistent port=1 dbname=x connect_timeout=2\r\n");
    const test::CliRun refused = test::RunOnSim(dir, Production(dir, {}, steps));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("box: The line database cannot reserve rolling code 1..9: "),
              std::string::npos)
        << refused.err;
    // The message text holds a literal backslash-n sequence before its last sentence, as in the
    // overlap message.
    EXPECT_NE(refused.err.find("\\nThe download is refused.\n"), std::string::npos);

    test::WriteFile(dir / "tavwriter.ini",
                    "[Line]\r\nDatabase=host=/nonexistent port=1 dbname=x connect_timeout=2\r\n"
                    "RollingWithoutDatabase=1\r\n");
    // With RollingWithoutDatabase=1 the download goes ahead, and the output carries a warning that
    // the range is not reserved.
    const test::CliRun allowed = test::RunOnSim(dir, Production(dir, {"auto"}, steps));
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_NE(allowed.out.find("!!! Rolling code 1..9 is not reserved: the line database cannot "
                               "be reached: "),
              std::string::npos);
}

TEST_F(LineDatabase, NamesShapedLikeSqlAreStoredAsText) {
    line::PgLineRecords records(connection_);
    std::string reason;
    ASSERT_TRUE(records.InitSchema(reason)) << reason;
    // The text holds a quote, a semicolon, an SQL comment, a backslash and a $1 placeholder; the
    // check below uses $$ quoting, which needs no escaping because the text never contains $$.
    const std::string evil = "x'); DROP TABLE pieces; --\\ \"$1\" ";
    // One failed piece with result 0x0D, carrying the same text in every text field.
    LinePiece piece{evil, evil, evil, 1, "2026-12-13T16:20:05+01:00", evil, 7, 0x0D, evil, false};
    ASSERT_TRUE(records.ShipPieces({piece}, reason)) << reason;
    EXPECT_EQ(Sql("SELECT count(*) FROM pieces WHERE station = $$" + evil + "$$ AND product = $$" +
                  evil + "$$ AND result_name = $$" + evil + "$$"),
              "1\n");
    SerialRange range{evil, 1, 5, evil}, holder;
    EXPECT_EQ(records.Reserve(range, holder, reason), ReserveOutcome::Reserved) << reason;
    std::vector<LineStatsRow> rows;
    // The stats time is ten minutes after the piece, so the piece counts in the last hour.
    ASSERT_TRUE(records.ReadStats("2026-12-13T16:30:00+01:00", rows, reason)) << reason;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].station, evil);
    EXPECT_EQ(rows[0].failed, 1);
    EXPECT_EQ(rows[0].piecesLastHour, 1);
    EXPECT_EQ(rows[0].failuresByResult.at(evil), 1);
}

TEST_F(LineDatabase, TwoStationsAtOnceNeverBothHoldOverlappingRanges) {
    line::PgLineRecords init(connection_);
    std::string reason;
    ASSERT_TRUE(init.InitSchema(reason)) << reason;
    // Each round, two stations reach for overlapping ranges at the same moment.
    for (int round = 0; round < 20; ++round) {
        // Each station has its own PgLineRecords on the same connection string, so the two
        // reservations run concurrently against the server.
        line::PgLineRecords one(connection_), two(connection_);
        // Rounds sit 1000 apart, so a round never meets an earlier round's ranges; within a round,
        // base..base+100 and base+50..base+150 share 50 codes.
        const std::uint64_t base = 1000u * static_cast<std::uint64_t>(round);
        std::atomic<int> ready{0};
        ReserveOutcome a{}, b{};
        const auto reach = [&](line::PgLineRecords& records, const char* station,
                               std::uint64_t start, ReserveOutcome& outcome) {
            SerialRange range{"KR3579", start, start + 100, station}, holder;
            std::string why;
            // A busy-wait barrier: neither thread calls Reserve until both have arrived, so the
            // two requests reach the server at nearly the same time.
            ++ready;
            while (ready < 2) {
            }
            outcome = records.Reserve(range, holder, why);
        };
        std::thread t1(reach, std::ref(one), "A", base, std::ref(a));
        std::thread t2(reach, std::ref(two), "B", base + 50, std::ref(b));
        t1.join();
        t2.join();
        // Exactly one reservation succeeds and exactly one reports an overlap, whichever thread
        // wins.
        EXPECT_EQ((a == ReserveOutcome::Reserved) + (b == ReserveOutcome::Reserved), 1)
            << "round " << round;
        EXPECT_EQ((a == ReserveOutcome::Overlap) + (b == ReserveOutcome::Overlap), 1);
    }
}

// A log of n pieces with its cursor, as a download and n runs leave them.
void WriteLog(const fs::path& logFolder, const std::string& name, const std::string& station,
              int n) {
    // The log has a header and one tab-separated line per piece; every seventh piece fails with
    // code 0x0D, so 1200 pieces give 171 failures (7, 14, ..., 1197).
    fs::create_directories(logFolder);
    std::string text =
        "Product : KR3579\nTav CheckSum = 0x1234\n\n#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n";
    for (int i = 1; i <= n; ++i) {
        char line[80];
        // For up to 3599 pieces the hour stays 9, and minutes and seconds count up from the piece
        // number.
        std::snprintf(line, sizeof line, "%06d\t2026/12/13\t%2d:%02d:%02d\t%s\t\t0x%2X\n", i,
                      9 + i / 3600, (i / 60) % 60, i % 60, i % 7 ? "Pass" : "Fail",
                      i % 7 ? 0 : 0x0D);
        text += line;
    }
    test::WriteFile(logFolder / name, text);
    LineCursor cursor;
    cursor.station = station;
    cursor.writerKey = "sim-0";
    cursor.deviceType = 0;
    // The cursor is written beside the log file, as a download would leave it, with nothing
    // shipped yet.
    test::WriteFile(LineCursorPath(logFolder / name), LineCursorText(cursor));
}

// Ships through the real adapter, but stops dead after the first batch is in the database
// and before the cursor moves, and tells the parent so.
class StallAfterFirstBatch : public LineRecords {
  public:
    // Every call passes through to the real adapter; only ShipPieces also signals and stalls.
    StallAfterFirstBatch(LineRecords& real, int signal) : real_(real), signal_(signal) {}
    bool InitSchema(std::string& r) override { return real_.InitSchema(r); }
    // The real shipment commits first, then one byte on the pipe tells the parent, and pause holds
    // the process before the outbox can move its cursor; a failed write exits with status 2.
    bool ShipPieces(const std::vector<LinePiece>& p, std::string& r) override {
        const bool ok = real_.ShipPieces(p, r);
        char byte = 1;
        if (write(signal_, &byte, 1) != 1) _exit(2);
        pause();  // the parent kills the process here
        return ok;
    }
    bool ShipDownload(const LineDownload& d, std::string& r) override {
        return real_.ShipDownload(d, r);
    }
    ReserveOutcome Reserve(const SerialRange& a, SerialRange& b, std::string& r) override {
        return real_.Reserve(a, b, r);
    }
    bool ReadStats(const std::string& n, std::vector<LineStatsRow>& rows, std::string& r) override {
        return real_.ReadStats(n, rows, r);
    }

  private:
    LineRecords& real_;
    int signal_;
};

TEST_F(LineDatabase, AKillWhileShippingNeitherLosesNorDoublesAPiece) {
    test::TempDir dir;
    const fs::path logs = dir / "Log";
    WriteLog(logs, "log_20261213090000.txt", "st1", 1200);
    {
        line::PgLineRecords init(connection_);
        std::string reason;
        ASSERT_TRUE(init.InitSchema(reason)) << reason;
    }
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The child ships from its own process, so that killing it leaves the database committed but
    // the cursor unmoved.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        line::PgLineRecords real(connection_);
        StallAfterFirstBatch stalling(real, pipeFds[1]);
        VirtualClock clock;
        LineOutbox outbox(stalling, clock, logs);
        std::string reason;
        outbox.ShipPending(1, reason);
        _exit(0);
    }
    char byte = 0;
    // Waiting for the byte guarantees the first batch is already in the database before SIGKILL
    // lands.
    ASSERT_EQ(read(pipeFds[0], &byte, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // Only the first batch, kBatch pieces, reached the database before the kill.
    EXPECT_EQ(Sql("SELECT count(*) FROM pieces"), std::to_string(LineOutbox::kBatch) + "\n");

    line::PgLineRecords records(connection_);
    VirtualClock clock;
    LineOutbox outbox(records, clock, logs);
    std::string reason;
    // A fresh outbox resumes from the unmoved cursor and resends the first batch; 1200 rows with
    // 1200 distinct pieces and 171 failures show that nothing was lost or stored twice.
    ASSERT_TRUE(outbox.ShipPending(1, reason)) << reason;
    EXPECT_EQ(Sql("SELECT count(*), count(DISTINCT piece), sum(CASE WHEN passed THEN 0 ELSE 1 "
                  "END) FROM pieces"),
              "1200|1200|171\n");
}

}  // namespace
}  // namespace tav
