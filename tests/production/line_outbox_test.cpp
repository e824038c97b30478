// The production log as the line database's outbox: cursors, reading the log, retries.
#include "production/line_outbox.h"

#include <gtest/gtest.h>

#include "app/clocks.h"
#include "app/line_settings.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

// A log header as the log writes it: a product line, a checksum line, a blank line and the column
// titles. Tests append piece lines after it, and its checksum is the one the pieces are expected
// to carry.
constexpr char kHeader[] =
    "Product : KR3579\nTav CheckSum = 0x1FDCFB\n\n#\t\tDate\t\tTime\t\tResult\t\tErrorCode\n";

// The station holds a tab, a line feed and a backslash, and rollingEnd is the largest 32-bit
// value. All of these must come back unchanged, and a download without a rolling range must come
// back without one.
TEST(LineCursor, KeepsEveryValueWholeAndRefusesWhatIsNoCursor) {
    LineCursor c;
    c.station = "hall\t2\nline\\x";
    c.writerKey = "1-2.3";
    c.deviceType = 7;
    c.shipped = 12;
    LineDownload d;
    d.time = "2026-12-13T16:20:05+01:00";
    d.product = "KR3579";
    d.checksum = 0x1FDCFB;
    d.programChecksum = 0x1FDC32;
    d.sourceFile = "a\tb.h16";
    d.processes = "E,B,P,V,R";
    d.rollingStart = 100;
    d.rollingEnd = 4294967295u;
    d.firstPiece = 13;
    c.downloads = {d, d};
    c.downloads[1].rollingStart.reset();
    c.downloads[1].rollingEnd.reset();
    // Comparing the texts of the original and the parsed cursor also covers the fields that the
    // checks below do not name.
    const std::optional<LineCursor> back = ParseLineCursor(LineCursorText(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(LineCursorText(*back), LineCursorText(c));
    EXPECT_EQ(back->station, c.station);
    ASSERT_EQ(back->downloads.size(), 2u);
    EXPECT_EQ(back->downloads[0].rollingEnd, 4294967295u);
    EXPECT_FALSE(back->downloads[1].rollingStart);

    // Each must be refused: empty text, a cursor without a shipped line, a negative or non-numeric
    // shipped count, and a download line with a single field.
    for (const char* wrong :
         {"", "station\ts\nwriter\tw\ntype\t7\n", "station\ts\nwriter\tw\ntype\t7\nshipped\t-1\n",
          "station\ts\nwriter\tw\ntype\t7\nshipped\t1x\n",
          "station\ts\nwriter\tw\ntype\t7\nshipped\t1\ndownload\tt\n"})
        EXPECT_FALSE(ParseLineCursor(wrong)) << wrong;
}

// The last line has no line feed yet, so it is left out. After the second header the shipped
// numbers keep counting on instead of restarting at the logged 1.
TEST(LoggedPieces, CompleteLinesOnlyNumberedOnAcrossASecondHeader) {
    const std::string text = std::string(kHeader) +
                             "000001\t2026/12/13\t 9:05:03\tPass\t\t0x 0\n"
                             "000002\t2026/12/13\t 9:05:04\tFail\t\t0x D\n" +
                             kHeader +
                             "000001\t2026/12/13\t10:00:00\tFail\t\t0x1F\n"
                             "000002\t2026/12/13\t10:00:01\tPa";  // being written
    const std::vector<OutboxPiece> pieces = ReadOutboxPieces(text);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].number, 1);
    EXPECT_TRUE(pieces[0].passed);
    EXPECT_EQ(pieces[0].product, "KR3579");
    EXPECT_EQ(pieces[0].checksum, 0x1FDCFBu);
    // Only the first 19 characters are compared, leaving out whatever follows the seconds.
    EXPECT_EQ(pieces[0].time.substr(0, 19), "2026-12-13T09:05:03");
    // The log pads a one-digit code with a space, so "0x D" reads as 0x0D.
    EXPECT_EQ(pieces[1].code, 0x0D);
    EXPECT_FALSE(pieces[1].passed);
    // The second download of the same second numbers from 1 again; shipped as the third.
    EXPECT_EQ(pieces[2].number, 3);
    EXPECT_EQ(pieces[2].code, 0x1F);
}

// Refuses the first `failures` calls, then stores; counts what it stored.
class FlakyRecords : public LineRecords {
  public:
    // Each refused ShipPieces call uses up one failure; at zero every call stores.
    int failures = 0;
    std::vector<LinePiece> stored;
    std::vector<LineDownload> downloads;
    bool InitSchema(std::string&) override { return true; }
    // Pieces are added to stored only when a call succeeds, so stored holds exactly what was
    // accepted.
    bool ShipPieces(const std::vector<LinePiece>& pieces, std::string& reason) override {
        if (failures > 0) {
            --failures;
            reason = "connection refused";
            return false;
        }
        stored.insert(stored.end(), pieces.begin(), pieces.end());
        return true;
    }
    bool ShipDownload(const LineDownload& d, std::string&) override {
        downloads.push_back(d);
        return true;
    }
    // Reserve and ReadStats always succeed; this test does not rely on them.
    ReserveOutcome Reserve(const SerialRange&, SerialRange&, std::string&) override {
        return ReserveOutcome::Reserved;
    }
    bool ReadStats(const std::string&, std::vector<LineStatsRow>&, std::string&) override {
        return true;
    }
};

TEST(LineOutbox, RetriesWithBackOffAndMovesTheCursorOnlyForWhatWasStored) {
    test::TempDir dir;
    const auto log = dir / "log_20261213090503.txt";
    FlakyRecords records;
    VirtualClock clock;
    LineOutbox outbox(records, clock, dir.Path());
    std::string error;
    // StartLog runs before the log has any content, and it writes a cursor with shipped 0.
    ASSERT_TRUE(outbox.StartLog(log, "st", "sim-0", 7, error)) << error;
    test::WriteFile(log, std::string(kHeader) + "000001\t2026/12/13\t 9:05:03\tPass\t\t0x 0\n");
    LineDownload d;
    d.product = "KR3579";
    // The download is recorded while the log holds one piece, so its firstPiece becomes 2.
    ASSERT_TRUE(outbox.RecordDownload(log, d, error)) << error;

    // Down for longer than the attempts: nothing moves, the reason is kept.
    records.failures = 5;
    std::string reason;
    // With 5 failures and 3 attempts, every attempt fails. The waits are 100 ms after the first
    // attempt and 200 ms after the second, with none after the last, for 300 ms in all. Two
    // failures remain afterwards.
    EXPECT_FALSE(outbox.ShipPending(3, reason));
    EXPECT_EQ(reason, "connection refused");
    EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(100 + 200));
    // Nothing was stored, so the cursor still counts zero shipped pieces.
    EXPECT_EQ(ParseLineCursor(test::ReadFile(LineCursorPath(log)))->shipped, 0);

    // Back on the third try: every piece once, and the set-up with its first piece.
    test::WriteFile(log, test::ReadFile(log) + "000002\t2026/12/13\t 9:05:04\tFail\t\t0x D\n");
    // The two remaining failures are used up here, and the third attempt stores both pieces.
    EXPECT_TRUE(outbox.ShipPending(3, reason)) << reason;
    // A second call ships nothing new, since stored stays at two; the cursor has moved past what
    // was stored.
    EXPECT_TRUE(outbox.ShipPending(3, reason)) << reason;
    ASSERT_EQ(records.stored.size(), 2u);
    EXPECT_EQ(records.stored[1].station, "st");
    EXPECT_EQ(records.stored[1].writerKey, "sim-0");
    EXPECT_EQ(records.stored[1].logFile, "log_20261213090503.txt");
    EXPECT_EQ(records.stored[1].resultCode, 0x0D);
    EXPECT_FALSE(records.stored[1].resultName.empty());
    ASSERT_EQ(records.downloads.size(), 1u);
    EXPECT_EQ(records.downloads[0].firstPiece, 2);  // the log held one piece when it came
    const std::optional<LineCursor> cursor = ParseLineCursor(test::ReadFile(LineCursorPath(log)));
    EXPECT_EQ(cursor->shipped, 2);
    // A download is dropped from the cursor once it has been shipped.
    EXPECT_TRUE(cursor->downloads.empty());
}

// Both key=value strings and URIs are covered. A quoted value that merely contains "password="
// does not count, and neither does passfile. An empty password after the colon does count, as does
// a query key written with percent-escapes.
TEST(LineSettings, APasswordInTheConnectionIsRefused) {
    const struct {
        const char* connection;
        bool password;
    } cases[] = {
        {"host=db dbname=line user=station", false},
        {"host=db password=secret", true},
        {"host=db  password = 'a b'", true},
        {"host=db application_name='password=x'", false},
        {"host=db passfile=/home/op/.pgpass", false},
        {"postgresql://station@db/line", false},
        {"postgresql://station:secret@db/line", true},
        {"POSTGRES://station:@db", true},
        {"postgresql://db/line?user=st&password=x", true},
        {"postgresql://db/line?user=st&pass%77ord=x", true},
        {"postgresql://db/line?sslmode=require", false},
        {"service=line", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionHasPassword(c.connection), c.password) << c.connection;

    test::TempDir dir;
    LineSettings settings;
    std::string reason;
    // With no settings file, reading succeeds and the line database stays off.
    EXPECT_TRUE(ReadLineSettings(dir.Path(), settings, reason));
    EXPECT_FALSE(settings.Enabled());
    // Section and key names match regardless of case, and CR LF line ends are read the same as LF.
    test::WriteFile(dir / "tavwriter.ini",
                    "[line]\r\ndatabase=host=db password=x\r\nStation=A\r\n");
    EXPECT_FALSE(ReadLineSettings(dir.Path(), settings, reason));
    EXPECT_FALSE(settings.Enabled());
    EXPECT_NE(reason.find("holds a password"), std::string::npos);
    // The reason names the problem but must not echo the secret.
    EXPECT_EQ(reason.find("password=x"), std::string::npos);  // the secret is not repeated
    test::WriteFile(dir / "tavwriter.ini", "[Line]\r\nDatabase=host=db\r\n");
    EXPECT_TRUE(ReadLineSettings(dir.Path(), settings, reason));
    // Without a Station setting, the name is formed from the host and writer key, as "pc7/sim-0".
    EXPECT_EQ(StationName(settings, "pc7", "sim-0"), "pc7/sim-0");
    EXPECT_FALSE(settings.rollingWithoutDatabase);
}

}  // namespace
}  // namespace tav
