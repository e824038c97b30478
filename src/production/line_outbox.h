#pragma once
// Shipping the production log to the line database.  The log stays the record of truth and
// is the outbox: beside each log a small cursor file ("log_....txt.line") names the station
// and Writer its pieces belong to, holds the set-up of its download until that is shipped,
// and counts the piece lines already shipped.  The sender reads past the cursor, inserts the
// pieces (a piece that is there already is left alone) and only then moves the cursor, so a
// crash or an outage at any moment neither loses nor doubles a row.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/line_records.h"
#include "app/ports.h"

namespace tav {

// What the cursor file of one log holds.
struct LineCursor {
    std::string station;
    std::string writerKey;
    int deviceType = 255;  // names the result codes of the log's pieces
    int shipped = 0;       // piece lines of the log already in the database
    // Downloads into this log not yet shipped (two in one second share a log).
    std::vector<LineDownload> downloads;
};

std::filesystem::path LineCursorPath(const std::filesystem::path& log);
std::string LineCursorText(const LineCursor& cursor);
// Nothing when the text is no cursor (a key missing, a number not whole).
std::optional<LineCursor> ParseLineCursor(std::string_view text);

// One piece line of a production log, with the header it stands under.
struct OutboxPiece {
    int number = 0;    // its place among the log's pieces: the running number the line shows,
                       // counted on across a second header of the same second
    std::string time;  // ISO 8601 with the local offset
    bool passed = false;
    std::uint8_t code = 0;
    std::string product;
    std::uint32_t checksum = 0;
    std::uint64_t end = 0;  // the offset in the log just after its line
};
// Where reading a log goes on from: just after a piece line, with the header it stood under.
struct LogPosition {
    std::uint64_t offset = 0;
    int pieces = 0;  // the pieces before offset
    std::string product;
    std::uint32_t checksum = 0;
};
// The complete piece lines of a log's text, in order; a last line without its line end (being
// written) is left for later.
std::vector<OutboxPiece> ReadOutboxPieces(std::string_view text);
// The same for the text of a log from `from` on.
std::vector<OutboxPiece> ReadOutboxPieces(std::string_view text, const LogPosition& from);


class LineOutbox {
  public:
    // Back-off between attempts: 100 ms, doubled each time.
    static constexpr std::chrono::milliseconds kFirstBackOff{100};
    static constexpr int kBatch = 500;  // pieces per insert

    LineOutbox(LineRecords& records, Clock& clock, std::filesystem::path logFolder);

    // Starts the cursor of a new log: nothing of it shipped yet.
    bool StartLog(const std::filesystem::path& log, const std::string& station,
                  const std::string& writerKey, int deviceType, std::string& error);
    // Records the download the log's pieces are programmed with, to be shipped.
    bool RecordDownload(const std::filesystem::path& log, const LineDownload& download,
                        std::string& error);

    // Ships what every log with a cursor still has pending.  Up to `attempts` tries, with
    // back-off on the clock between them; stops trying early when `stop` turns true.  False,
    // with the last reason, when something is still pending.
    bool ShipPending(int attempts, std::string& reason, const std::atomic<bool>* stop = nullptr);

  private:
    bool ShipAll(std::string& reason);
    // Ships one log past its cursor; `complete` tells whether nothing of it is pending.
    bool ShipLog(const std::filesystem::path& log, bool& complete, std::string& reason);

    LineRecords& records_;
    Clock& clock_;
    std::filesystem::path logFolder_;
    std::mutex mutex_;
    // Logs found fully shipped that no piece can be added to any more (not the newest).
    std::set<std::string> done_;
    std::string newest_;                            // the log this session writes to
    std::map<std::string, LogPosition> positions_;  // how far each log has been shipped
};

// Ships on a thread of its own, so a piece never waits for the database: Kick() returns at
// once.  On destruction the sender makes one last attempt for what is pending and ends.
class LineSender {
  public:
    static constexpr int kAttempts = 3;
    explicit LineSender(LineOutbox& outbox);
    ~LineSender();
    LineSender(const LineSender&) = delete;
    LineSender& operator=(const LineSender&) = delete;

    void Kick();
    // The reason of the last attempt that left something pending; empty after a success.
    std::string LastFailure();

  private:
    void Run();
    LineOutbox& outbox_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool kicked_ = false;
    std::atomic<bool> stop_{false};
    std::string lastFailure_;
    std::thread thread_;
};

}  // namespace tav
