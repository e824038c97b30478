/*
 * Reads production logs back exactly as they are written and turns them into statistics per
 * station and product, then writes those as a table or as JSON. ParseProductionLog walks the bytes
 * one line at a time with a small state machine (header, checksum, blank line, column titles,
 * pieces), using LineReader to match each piece line field by field. ReadLogFolderStats lists the
 * log files, parses each one and hands it to AddLogToStats, which adds one row per non-empty
 * section. SortStatsRows then merges and orders the rows. StatsTable and StatsJson only read the
 * finished LineStats, and both take the yield from YieldText so they show the same figure.
 */
#include "production/line_stats.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

#include "common/cformat.h"
#include "common/file_io.h"
#include "common/json_text.h"
#include "production/piece_record.h"

namespace tav {

namespace {

// These texts must match the written log byte for byte, because the reader compares them exactly;
// the column titles are separated by double tabs.
constexpr std::string_view kProductPrefix = "Product : ";
constexpr std::string_view kChecksumPrefix = "Tav CheckSum = 0x";
constexpr std::string_view kColumnTitles = "#\t\tDate\t\tTime\t\tResult\t\tErrorCode";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only upper-case hex digits are accepted, as "%02X" writes them, so "0xab" is read as unreadable
// rather than as 0xAB.
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly the expected fields of a line, left to right; any difference fails it.
class LineReader {
  public:
    explicit LineReader(std::string_view line) : line_(line) {}

    // On a mismatch `at_` stays where it was; substr clips at the end of the line, so a remainder
    // shorter than `text` fails.
    bool Literal(std::string_view text) {
        if (line_.substr(at_, text.size()) != text) return false;
        at_ += text.size();
        return true;
    }
    // A decimal number of minDigits to maxDigits digits.
    bool Number(std::size_t minDigits, std::size_t maxDigits, int& value) {
        // Reads at most maxDigits and then fails if another digit follows, so an over-long number
        // is rejected rather than split: Number(2, 2) on "123" fails. No sign is accepted, and
        // nine digits always fit in an int.
        std::size_t count = 0;
        value = 0;
        while (at_ < line_.size() && IsDigit(line_[at_]) && count < maxDigits) {
            value = value * 10 + (line_[at_++] - '0');
            ++count;
        }
        return count >= minDigits && (at_ == line_.size() || !IsDigit(line_[at_]));
    }
    // Two places: a blank and a digit, or two digits ("%2d" of a value up to 99).
    bool Padded(int& value, int base) {
        // A blank in the first place counts as a high digit of 0: base 10 reads " 7" as 7 and "12"
        // as 12, and base 16 reads " A" as 10 and "1F" as 31. A blank in the second place fails.
        if (at_ + 2 > line_.size()) return false;
        const char first = line_[at_], second = line_[at_ + 1];
        const int low = base == 16 ? HexValue(second) : (IsDigit(second) ? second - '0' : -1);
        int high = 0;
        if (first != ' ') high = base == 16 ? HexValue(first) : (IsDigit(first) ? first - '0' : -1);
        if (low < 0 || high < 0) return false;
        value = high * base + low;
        at_ += 2;
        return true;
    }
    bool AtEnd() const { return at_ == line_.size(); }

  private:
    std::string_view line_;
    std::size_t at_ = 0;
};

// 1900 is not a leap year and 2000 is.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must already lie in 1..12 because it indexes kDays; ParsePieceLine checks the month
    // range before it calls this.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Fills `piece` field by field as it reads, so on failure `piece` may be partly written; the
// caller keeps it only on true.
bool ParsePieceLine(std::string_view line, ReadLog::Piece& piece) {
    LineReader r(line);
    LocalTime& t = piece.time;
    int code = 0;
    // "%06d": six digits at least; a count never needs more than nine.
    if (!r.Number(6, 9, piece.number) || piece.number < 1) return false;
    if (!r.Literal("\t") || !r.Number(4, 4, t.year) || !r.Literal("/") ||
        !r.Number(2, 2, t.month) || !r.Literal("/") || !r.Number(2, 2, t.day) || !r.Literal("\t"))
        return false;
    // Only the hour is blank-padded (" 9"), while minutes and seconds are always two digits; the
    // ranges are checked later, once every field has been read.
    if (!r.Padded(t.hour, 10) || !r.Literal(":") || !r.Number(2, 2, t.minute) || !r.Literal(":") ||
        !r.Number(2, 2, t.second) || !r.Literal("\t"))
        return false;
    if (r.Literal("Pass"))
        piece.passed = true;
    else if (r.Literal("Fail"))
        piece.passed = false;
    else
        return false;
    // AtEnd rejects anything after the code, including trailing blanks.
    if (!r.Literal("\t\t0x") || !r.Padded(code, 16) || !r.AtEnd()) return false;
    // The month test comes before DaysInMonth in this chain of ||, so kDays is never indexed with
    // a month outside 1..12.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    // Two hex places give at most 0xFF, so the cast loses nothing.
    piece.code = static_cast<std::uint8_t>(code);
    return true;
}

// "Tav CheckSum = 0x" and two to eight upper-case hex digits ("%02X" of 32 bits).
bool ParseChecksumLine(std::string_view line, std::uint32_t& checksum) {
    if (line.substr(0, kChecksumPrefix.size()) != kChecksumPrefix) return false;
    const std::string_view digits = line.substr(kChecksumPrefix.size());
    // Eight hex digits are exactly 32 bits, so the shift can never overflow; a single digit fails
    // because "%02X" always writes at least two.
    if (digits.size() < 2 || digits.size() > 8) return false;
    checksum = 0;
    for (char c : digits) {
        const int value = HexValue(c);
        if (value < 0) return false;
        checksum = checksum << 4 | static_cast<std::uint32_t>(value);
    }
    return true;
}

}  // namespace

// Sections are only added when a header line is directly followed by its checksum line; every line
// the state machine cannot place adds one to unreadableLines.
ReadLog ParseProductionLog(std::string_view bytes) {
    ReadLog log;
    enum class State { NoSection, AfterProduct, AfterChecksum, AfterBlank, InSection };
    State state = State::NoSection;
    std::string pendingProduct;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        // The trailing bytes after the last line feed are counted once as unreadable, and nothing
        // after them is read.
        if (end == std::string_view::npos) {
            // A line cut short: whatever it holds, it is not a whole line of the log.
            ++log.unreadableLines;
            break;
        }
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        // Removing a carriage return lets a CR LF line end compare equal to the plain texts.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // A product line starts a new header from any state; if the previous header never got its
        // checksum, that header is counted here.
        if (line.substr(0, kProductPrefix.size()) == kProductPrefix) {
            if (state == State::AfterProduct) ++log.unreadableLines;  // the one before it
            pendingProduct = std::string(line.substr(kProductPrefix.size()));
            state = State::AfterProduct;
            continue;
        }
        if (state == State::AfterProduct) {
            std::uint32_t checksum = 0;
            if (ParseChecksumLine(line, checksum)) {
                log.sections.push_back({pendingProduct, checksum, {}});
                state = State::AfterChecksum;
                continue;
            }
            // A header without its checksum names no set-up: its pieces are nobody's.
            ++log.unreadableLines;
            state = State::NoSection;
        }
        // The blank line after the checksum is optional; a non-empty line there is read straight
        // away as a piece, so column titles are skipped only when the blank line comes first.
        if (state == State::AfterChecksum) {
            state = State::AfterBlank;
            if (line.empty()) continue;
            state = State::InSection;
        }
        if (state == State::AfterBlank) {
            state = State::InSection;
            if (line == kColumnTitles) continue;
        }
        ReadLog::Piece piece;
        if (state == State::InSection && ParsePieceLine(line, piece))
            log.sections.back().pieces.push_back(piece);
        else
            ++log.unreadableLines;
    }
    // A header that ends the file without its checksum line.
    if (state == State::AfterProduct) ++log.unreadableLines;
    return log;
}

bool IsProductionLogName(const std::string& name) {
    // 4 + 14 + 4 = 22 characters: ".txt" must start at offset 18, and the 14 characters in between
    // must all be digits.
    if (name.size() != 4 + 14 + 4 || name.rfind("log_", 0) != 0) return false;
    if (name.compare(18, 4, ".txt") != 0) return false;
    return std::all_of(name.begin() + 4, name.begin() + 18, IsDigit);
}

// Each non-empty section pushes its own row; SortStatsRows then merges rows of the same station
// and product, for example two sections of one product in one log. The last-hour window excludes
// `now - 3600` and includes `now`: with now = 10000, a piece at 6400 is outside it and one at 6401
// inside. A piece whose time LocalInstant cannot convert still counts in every other figure.
void AddLogToStats(const ReadLog& log, const std::string& station, std::int64_t now,
                   LineStats& stats) {
    stats.unreadableLines += log.unreadableLines;
    for (const ReadLog::Section& section : log.sections) {
        if (section.pieces.empty()) continue;
        stats.rows.push_back({station, section.product, 0, 0, 0, 0, {}});
        LineStatsRow& row = stats.rows.back();
        for (const ReadLog::Piece& piece : section.pieces) {
            ++row.pieces;
            if (piece.passed) {
                ++row.passed;
            } else {
                ++row.failed;
                ++row.failuresByResult[PieceResultName(section.product, piece.code, false)];
            }
            const std::optional<std::int64_t> at = LocalInstant(piece.time);
            if (at && *at > now - 3600 && *at <= now) {
                ++row.piecesLastHour;
                if (piece.passed) ++row.passedLastHour;
            }
        }
    }
    // Every call re-sorts and re-merges the whole of stats.rows, so logs can be added in any
    // order.
    SortStatsRows(stats.rows);
}

bool ReadLogFolderStats(const std::filesystem::path& logFolder, const std::string& station,
                        const LocalTime& now, LineStats& stats, std::string& error) {
    // Cleared first, so the result covers only this folder; if a log cannot be read, stats keeps
    // whatever was added before that log.
    stats = {};
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing folder is no error: the statistics stay empty.
    if (!fs::exists(fs::symlink_status(logFolder, ec))) return true;
    // If `now` cannot be converted, the last-hour window lies just before 1970.
    const std::int64_t nowInstant = LocalInstant(now).value_or(0);
    std::vector<fs::path> logs;
    // The loop stops at the first listing error, and that error is reported after the loop.
    for (fs::directory_iterator it(logFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        // symlink_status does not follow links, so a link with a log's name is skipped.
        if (!fs::is_regular_file(it->symlink_status(statusError))) continue;
        if (IsProductionLogName(it->path().filename().string())) logs.push_back(it->path());
    }
    if (ec) {
        error = ShortText(logFolder.string()) + ": " + ec.message();
        return false;
    }
    for (const fs::path& path : logs) {
        std::string content;
        if (!ReadRegularFile(path, content, &error)) return false;
        AddLogToStats(ParseProductionLog(content), station, nowInstant, stats);
    }
    return true;
}

void SortStatsRows(std::vector<LineStatsRow>& rows) {
    // The map orders its keys by std::string comparison, which compares characters as unsigned
    // bytes; this gives the byte order of station, then product. The first row of each key is
    // copied in, and later rows with that key are added onto it.
    std::map<std::pair<std::string, std::string>, LineStatsRow> merged;
    for (LineStatsRow& row : rows) {
        auto [it, fresh] = merged.try_emplace({row.station, row.product}, row);
        if (fresh) continue;
        LineStatsRow& into = it->second;
        into.pieces += row.pieces;
        into.passed += row.passed;
        into.failed += row.failed;
        into.piecesLastHour += row.piecesLastHour;
        into.passedLastHour += row.passedLastHour;
        for (const auto& [name, count] : row.failuresByResult) into.failuresByResult[name] += count;
    }
    rows.clear();
    for (auto& entry : merged) rows.push_back(std::move(entry.second));
}

std::string YieldText(const LineStatsRow& row) {
    if (row.pieces <= 0) return "-";
    // 2 of 3 gives 66.666..., shown as "66.7".
    return Format("%.1f", 100.0 * row.passed / row.pieces);
}

namespace {

const char* SourceName(StatsSource source) {
    return source == StatsSource::Database ? "database" : "log";
}

}  // namespace

// Each column is as wide as its widest cell, title included. Numbers are aligned right; Station,
// Product and Failures are aligned left. "Last hour" shows piecesLastHour only.
std::string StatsTable(const LineStats& stats, StatsSource source, const std::string& isoNow) {
    std::string text = source == StatsSource::Database
                           ? "Line statistics from the line database at " + isoNow + "\n"
                           : "Line statistics from the local Log folder at " + isoNow + "\n";
    if (stats.rows.empty()) {
        text += "No pieces.\n";
    } else {
        std::vector<std::vector<std::string>> cells = {{"Station", "Product", "Pieces", "Passed",
                                                        "Failed", "Yield %", "Last hour",
                                                        "Failures"}};
        for (const LineStatsRow& row : stats.rows) {
            std::string failures;
            for (const auto& [name, count] : row.failuresByResult)
                failures += (failures.empty() ? "" : ", ") + name + Format(": %d", count);
            cells.push_back({row.station, row.product, Format("%d", row.pieces),
                             Format("%d", row.passed), Format("%d", row.failed), YieldText(row),
                             Format("%d", row.piecesLastHour), failures});
        }
        std::vector<std::size_t> widths(8, 0);
        for (const auto& line : cells)
            for (std::size_t i = 0; i < line.size(); ++i)
                widths[i] = std::max(widths[i], line[i].size());
        for (const auto& line : cells) {
            std::string out;
            for (std::size_t i = 0; i < line.size(); ++i) {
                const std::string pad(widths[i] - line[i].size(), ' ');
                const bool leftAligned = i < 2 || i == 7;
                if (i > 0) out += "  ";
                // The last column is not padded, because it is the last thing on the line.
                out += leftAligned ? line[i] + (i == 7 ? "" : pad) : pad + line[i];
            }
            // The last column is left-aligned: no blanks at the end of a line.
            while (!out.empty() && out.back() == ' ') out.pop_back();
            text += out + "\n";
        }
    }
    if (stats.unreadableLines > 0)
        text += Format("Unreadable log lines: %d\n", stats.unreadableLines);
    return text;
}

// The yield is written as a bare number from YieldText, and as null without pieces, because
// YieldText would give "-", which is not a JSON number. Every text value goes through JsonString.
std::string StatsJson(const LineStats& stats, StatsSource source, const std::string& isoNow) {
    std::string text = Format("{\"source\":\"%s\",\"time\":", SourceName(source)) +
                       JsonString(isoNow) +
                       Format(",\"unreadableLines\":%d,\"rows\":[", stats.unreadableLines);
    bool firstRow = true;
    for (const LineStatsRow& row : stats.rows) {
        if (!firstRow) text += ",";
        firstRow = false;
        text += "{\"station\":" + JsonString(row.station) +
                ",\"product\":" + JsonString(row.product) +
                Format(",\"pieces\":%d,\"passed\":%d,\"failed\":%d,\"yield\":%s", row.pieces,
                       row.passed, row.failed, row.pieces > 0 ? YieldText(row).c_str() : "null") +
                Format(",\"piecesLastHour\":%d,\"passedLastHour\":%d,\"failuresByResult\":{",
                       row.piecesLastHour, row.passedLastHour);
        bool firstName = true;
        for (const auto& [name, count] : row.failuresByResult) {
            if (!firstName) text += ",";
            firstName = false;
            text += JsonString(name) + Format(":%d", count);
        }
        text += "}}";
    }
    return text + "]}\n";
}

}  // namespace tav
