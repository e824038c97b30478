/*
 * Ships each production log's downloads and pieces to the line records, driven by a cursor file
 * kept beside the log under the log's name plus ".line". StartLog creates or continues the cursor,
 * and RecordDownload queues a download in it. ShipPending retries ShipAll, which runs ShipLog on
 * every unfinished cursor in the log folder: queued downloads go first, then new pieces in
 * batches, and the cursor is rewritten after each accepted step, so a crash only reships. mutex_
 * guards the cursor files and the done_, newest_ and positions_ state. LineSender calls
 * ShipPending on its own thread when kicked, and once more as it is destroyed.
 */
#include "production/line_outbox.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

#include "common/file_io.h"
#include "production/piece_record.h"
#include "production/result_codes.h"

namespace tav {

namespace {

// sizeof counts the terminating zero, so the code subtracts one to get the suffix's five
// characters.
constexpr char kCursorSuffix[] = ".line";
constexpr char kProductPrefix[] = "Product : ";
constexpr char kChecksumPrefix[] = "Tav CheckSum = 0x";

// Values of the cursor file stand one to a line after a tab: tabs, line ends and
// backslashes inside them are escaped.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // An unknown escape yields its character, which is also how "\\\\" becomes one backslash.
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The whole text must be a number: "12x", "" and " 12" all fail, and for unsigned types a minus
// sign fails too.
template <typename Number>
bool WholeNumber(std::string_view text, Number& value, int base = 10) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// Blanks pad the hour, as in " 6:05:00", and a carriage return is left behind when a log's lines
// end in "\r\n".
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Always returns at least one part: "" gives {""} and "a\t" gives {"a", ""}.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// "2026/12/13" and "16:20:05" (the hour padded with a blank) as a local time.
std::optional<LocalTime> ParseLogTime(std::string_view date, std::string_view time) {
    const auto d = Split(date, '/');
    const auto t = Split(Trimmed(time), ':');
    LocalTime out;
    if (d.size() != 3 || t.size() != 3 || !WholeNumber(d[0], out.year) ||
        !WholeNumber(d[1], out.month) || !WholeNumber(d[2], out.day) ||
        !WholeNumber(t[0], out.hour) || !WholeNumber(t[1], out.minute) ||
        !WholeNumber(t[2], out.second))
        return std::nullopt;
    return out;
}

// If the link check itself fails, ec is set, the status counts as no link, and the write goes
// ahead.
bool WriteCursor(const std::filesystem::path& log, const LineCursor& cursor, std::string& error) {
    const std::filesystem::path path = LineCursorPath(log);
    std::error_code ec;
    // The Log folder's files are the program's own: a link planted in a cursor's place is
    // not followed.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        error = path.string() + " is a symbolic link";
        return false;
    }
    return WriteFileAtomically(path, LineCursorText(cursor), &error);
}

// The log's bytes from offset on.  The log is the program's own file in Log.
bool ReadLogFrom(const std::filesystem::path& log, std::uint64_t offset, std::string& text,
                 std::string& error) {
    text.clear();
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(log, ec);
    // symlink_status looks at the name itself, so a link to a regular file is refused too.
    if (!std::filesystem::is_regular_file(status)) {
        error = log.string() + " is not a regular file";
        return false;
    }
    std::ifstream in(log, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset))) {
        error = log.string() + " cannot be read";
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = log.string() + " cannot be read";
        return false;
    }
    return true;
}

// A missing or unreadable cursor fails with ReadRegularFile's reason, and one that does not parse
// fails with this function's own message.
bool ReadCursor(const std::filesystem::path& log, LineCursor& cursor, std::string& error) {
    const std::filesystem::path path = LineCursorPath(log);
    std::string text;
    if (!ReadRegularFile(path, text, &error)) return false;
    const std::optional<LineCursor> parsed = ParseLineCursor(text);
    if (!parsed) {
        error = path.string() + " is not a shipping cursor";
        return false;
    }
    cursor = *parsed;
    return true;
}

// An absent value is written as an empty field, which ParseLineCursor reads back as absent.
std::string OptionalNumber(const std::optional<std::uint64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

}  // namespace

std::filesystem::path LineCursorPath(const std::filesystem::path& log) {
    std::filesystem::path path = log;
    // += extends the file name itself, so "a.log" becomes "a.log.line" in the same folder.
    path += kCursorSuffix;
    return path;
}

// Each download line holds nine values in the order that ParseLineCursor reads as fields 1 to 9.
std::string LineCursorText(const LineCursor& c) {
    std::string text;
    const auto add = [&text](const char* key, std::initializer_list<std::string> values) {
        text += key;
        for (const std::string& value : values) {
            text += '\t';
            text += Escaped(value);
        }
        text += '\n';
    };
    add("station", {c.station});
    add("writer", {c.writerKey});
    add("type", {std::to_string(c.deviceType)});
    add("shipped", {std::to_string(c.shipped)});
    for (const LineDownload& d : c.downloads)
        add("download",
            {d.time, d.product, std::to_string(d.checksum), std::to_string(d.programChecksum),
             d.sourceFile, d.processes, OptionalNumber(d.rollingStart),
             OptionalNumber(d.rollingEnd), std::to_string(d.firstPiece)});
    return text;
}

// Keys other than download may come in any order: a repeated key keeps its last value, and unknown
// keys are kept but never read.
std::optional<LineCursor> ParseLineCursor(std::string_view text) {
    std::map<std::string, std::string> values;
    LineCursor c;
    for (std::string_view line : Split(text, '\n')) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        for (std::string_view field : Split(line, '\t')) fields.push_back(Unescaped(field));
        // A line without a tab has no value and makes the whole cursor invalid.
        if (fields.size() < 2) return std::nullopt;
        if (fields[0] != "download") {
            if (fields.size() != 2) return std::nullopt;
            values[fields[0]] = fields[1];
            continue;
        }
        // The key plus nine values.
        if (fields.size() != 10) return std::nullopt;
        LineDownload d;
        d.time = fields[1];
        d.product = fields[2];
        d.sourceFile = fields[5];
        d.processes = fields[6];
        if (!WholeNumber(fields[3], d.checksum) || !WholeNumber(fields[4], d.programChecksum) ||
            !WholeNumber(fields[9], d.firstPiece))
            return std::nullopt;
        // An empty rolling field stays unset, and a nonempty one must be a whole number.
        for (auto [text, field] :
             {std::pair{&fields[7], &d.rollingStart}, std::pair{&fields[8], &d.rollingEnd}}) {
            if (text->empty()) continue;
            std::uint64_t number = 0;
            if (!WholeNumber(*text, number)) return std::nullopt;
            *field = number;
        }
        c.downloads.push_back(std::move(d));
    }
    for (const char* key : {"station", "writer", "type", "shipped"})
        if (!values.count(key)) return std::nullopt;
    c.station = values["station"];
    c.writerKey = values["writer"];
    // A negative shipped count is refused, because ShipLog compares piece numbers against it.
    if (!WholeNumber(values["type"], c.deviceType) || !WholeNumber(values["shipped"], c.shipped) ||
        c.shipped < 0)
        return std::nullopt;
    return c;
}

// Reads from a default position: numbers run from that position's piece count, and the product and
// checksum start as it holds them.
std::vector<OutboxPiece> ReadOutboxPieces(std::string_view text) {
    LogPosition from;
    return ReadOutboxPieces(text, from);
}

std::vector<OutboxPiece> ReadOutboxPieces(std::string_view text, const LogPosition& from) {
    std::vector<OutboxPiece> pieces;
    std::string product = from.product;
    std::uint32_t checksum = from.checksum;
    std::vector<std::string_view> lines = Split(text, '\n');
    // Split always returns at least one part, so there is always something to drop, and offset
    // counts only complete lines.
    lines.pop_back();  // after the last line end: nothing, or a line being written
    std::uint64_t offset = from.offset;
    for (std::string_view line : lines) {
        // offset moves past the line and its '\n' before the line is classified, so a piece's end
        // is the offset just after its line; from offset 100, a 30-byte line gives 131.
        offset += line.size() + 1;
        if (line.rfind(kProductPrefix, 0) == 0) {
            product = std::string(line.substr(sizeof kProductPrefix - 1));
            continue;
        }
        if (line.rfind(kChecksumPrefix, 0) == 0) {
            std::uint32_t value = 0;
            // A checksum line that does not parse as hexadecimal keeps the checksum in force.
            if (WholeNumber(line.substr(sizeof kChecksumPrefix - 1), value, 16)) checksum = value;
            continue;
        }
        // "%06d\t%d/%02d/%02d\t%2d:%02d:%02d\tPass\t\t0x%2X"
        const auto f = Split(line, '\t');
        // Lines not shaped like a piece row are skipped: six fields, a six-digit number, an empty
        // fifth field, a code starting "0x".
        if (f.size() != 6 || f[0].size() != 6 || f[4].size() != 0 || f[5].rfind("0x", 0) != 0)
            continue;
        OutboxPiece piece;
        std::uint32_t code = 0;
        const std::optional<LocalTime> time = ParseLogTime(f[1], f[2]);
        // The parsed number only checks the row's shape, since it is replaced below; "%2X" pads
        // one-digit codes with a blank, hence Trimmed.
        if (!WholeNumber(f[0], piece.number) || !time || (f[3] != "Pass" && f[3] != "Fail") ||
            !WholeNumber(Trimmed(f[5].substr(2)), code, 16) || code > 0xFF)
            continue;
        // The piece's place in the file names it: a second download in the same second
        // writes its header into the same log and starts its running numbers again, and its
        // pieces must not pass for the first ones already shipped.
        piece.number = from.pieces + static_cast<int>(pieces.size()) + 1;
        piece.end = offset;
        piece.time = IsoLocalTime(*time);
        piece.passed = f[3] == "Pass";
        piece.code = static_cast<std::uint8_t>(code);
        piece.product = product;
        piece.checksum = checksum;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}


// ---------------------------------------------------------------------------------------

LineOutbox::LineOutbox(LineRecords& records, Clock& clock, std::filesystem::path logFolder)
    : records_(records), clock_(clock), logFolder_(std::move(logFolder)) {}

bool LineOutbox::StartLog(const std::filesystem::path& log, const std::string& station,
                          const std::string& writerKey, int deviceType, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    LineCursor cursor;
    std::string ignored;
    // A log of the same second gets a second header: its cursor carries on.
    if (!ReadCursor(log, cursor, ignored)) {
        cursor = LineCursor{};
        cursor.station = station;
        cursor.writerKey = writerKey;
        cursor.deviceType = deviceType;
    }
    newest_ = log.filename().string();
    // The newest log may still be written to, so it is taken out of done_ and every ShipAll visits
    // it again.
    done_.erase(newest_);
    return WriteCursor(log, cursor, error);
}

bool LineOutbox::RecordDownload(const std::filesystem::path& log, const LineDownload& download,
                                std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    LineCursor cursor;
    if (!ReadCursor(log, cursor, error)) return false;
    // Its pieces follow those the log holds now.
    std::string text;
    bool present = false;
    // Whether the log exists is not checked: a missing log reads as empty, which gives firstPiece
    // 1.
    ReadRegularFileIfPresent(log, text, present);
    LineDownload d = download;
    // Example: a log holding 4 pieces gives the new download firstPiece 5.
    d.firstPiece = static_cast<int>(ReadOutboxPieces(text).size()) + 1;
    cursor.downloads.push_back(std::move(d));
    return WriteCursor(log, cursor, error);
}

// The mutex is held only while ShipAll runs, so StartLog and RecordDownload are not blocked during
// the sleeps. With 3 attempts the steps are ship, sleep b, ship, sleep 2b, ship, then false; stop
// is checked only between attempts.
bool LineOutbox::ShipPending(int attempts, std::string& reason, const std::atomic<bool>* stop) {
    std::chrono::milliseconds backOff = kFirstBackOff;
    for (int attempt = 1;; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ShipAll(reason)) return true;
        }
        if (attempt >= attempts || (stop && *stop)) return false;
        clock_.Sleep(backOff);
        backOff *= 2;
    }
}

bool LineOutbox::ShipAll(std::string& reason) {
    std::error_code ec;
    std::vector<std::filesystem::path> logs;
    // When the folder cannot be opened, the loop does not run and ec carries the reason.
    for (const auto& entry : std::filesystem::directory_iterator(logFolder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= sizeof kCursorSuffix ||
            name.compare(name.size() - (sizeof kCursorSuffix - 1), std::string::npos,
                         kCursorSuffix) != 0)
            continue;
        const std::string logName = name.substr(0, name.size() - (sizeof kCursorSuffix - 1));
        if (!done_.count(logName)) logs.push_back(logFolder_ / logName);
    }
    if (ec) {
        reason = logFolder_.string() + ": " + ec.message();
        return false;
    }
    bool all = true;
    for (const std::filesystem::path& log : logs) {
        bool complete = false;
        std::string why;
        if (!ShipLog(log, complete, why)) {
            all = false;
            reason = why;
            // The database is not there: the other logs would only fail the same way.
            break;
        }
        // A finished log is skipped from then on, except the newest, which can still gain pieces.
        if (complete && log.filename().string() != newest_) done_.insert(log.filename().string());
    }
    return all;
}

// Downloads are shipped one at a time from the front, and the cursor is rewritten after each, so a
// shipped download never ships again unless a write fails.
bool LineOutbox::ShipLog(const std::filesystem::path& log, bool& complete, std::string& reason) {
    complete = false;
    LineCursor cursor;
    if (!ReadCursor(log, cursor, reason)) return false;
    while (!cursor.downloads.empty()) {
        LineDownload download = cursor.downloads.front();
        download.station = cursor.station;
        download.writerKey = cursor.writerKey;
        download.logFile = log.filename().string();
        if (!records_.ShipDownload(download, reason)) return false;
        cursor.downloads.erase(cursor.downloads.begin());
        if (!WriteCursor(log, cursor, reason)) return false;
    }
    // Only what follows the last piece shipped is read again: a long log is not read whole
    // after every piece.
    LogPosition& position = positions_[log.filename().string()];
    // The cached position is trusted only when its piece count matches the cursor. On a first
    // visit, or when the counts differ, the log is read from the start.
    if (position.pieces != cursor.shipped) position = LogPosition{};
    std::string text;
    if (!ReadLogFrom(log, position.offset, text, reason)) return false;
    const std::vector<OutboxPiece> read = ReadOutboxPieces(text, position);
    // The pieces the cursor does not count yet (all of them, but when it was read from the
    // start).
    std::vector<OutboxPiece> logged;
    // When the log is read from the start, already-shipped pieces come back too and are dropped
    // here by number.
    for (const OutboxPiece& p : read)
        if (p.number > cursor.shipped) logged.push_back(p);
    std::size_t next = 0;
    while (next < logged.size()) {
        // At most kBatch pieces per call: with 250 pieces and a kBatch of 100, the batches end at
        // 100, 200 and 250.
        const std::size_t end = std::min<std::size_t>(logged.size(), next + kBatch);
        std::vector<LinePiece> batch;
        for (std::size_t i = next; i < end; ++i) {
            const OutboxPiece& p = logged[i];
            LinePiece piece;
            piece.station = cursor.station;
            piece.writerKey = cursor.writerKey;
            piece.logFile = log.filename().string();
            piece.number = p.number;
            piece.time = p.time;
            piece.product = p.product;
            piece.checksum = p.checksum;
            piece.resultCode = p.code;
            // Named as the local statistics name it, so both sources give the same figures.
            piece.resultName = PieceResultName(p.product, p.code, p.passed);
            piece.passed = p.passed;
            batch.push_back(std::move(piece));
        }
        if (!records_.ShipPieces(batch, reason)) return false;
        // Only what the database holds moves the cursor; a crash before this line ships the
        // batch again, which the database takes as already there.
        const OutboxPiece& last = logged[end - 1];
        cursor.shipped = last.number;
        if (!WriteCursor(log, cursor, reason)) return false;
        // The next read starts just past the last shipped piece, with the product and checksum
        // that were in force there.
        position = LogPosition{last.end, last.number, last.product, last.checksum};
        next = end;
    }
    // Only reached once every download and every logged piece has been accepted.
    complete = true;
    return true;
}

// ---------------------------------------------------------------------------------------

LineSender::LineSender(LineOutbox& outbox) : outbox_(outbox), thread_([this] { Run(); }) {}

// stop_ is set under the mutex so Run cannot miss it between its check and its wait. Run then
// makes one last single-attempt pass if it was kicked or the last pass failed, and the join waits
// for that pass.
LineSender::~LineSender() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LineSender::Kick() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Setting the flag under the mutex means a kick made while Run is shipping is kept for its
        // next wait.
        kicked_ = true;
    }
    wake_.notify_all();
}

std::string LineSender::LastFailure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastFailure_;
}

void LineSender::Run() {
    while (true) {
        bool last = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return kicked_ || stop_; });
            last = stop_;
            // Stopping with nothing asked for and nothing left failed ends the thread without
            // shipping.
            if (last && !kicked_ && lastFailure_.empty()) return;
            kicked_ = false;
        }
        std::string reason;
        // Passing stop_ lets the destructor end a retry loop between attempts, and the final pass
        // gets a single attempt.
        const bool shipped = outbox_.ShipPending(last ? 1 : kAttempts, reason, &stop_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A success clears the last failure, and a failure replaces it with the newest reason.
            lastFailure_ = shipped ? std::string() : reason;
        }
        if (last) return;
    }
}

}  // namespace tav
