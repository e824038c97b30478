/*
 * Turns the local clock time of a logged piece into a point in time and into ISO 8601 text with an
 * offset, names piece results, and builds the database row and the JSON line of a piece.
 * LocalInstant relies on mktime in the process's time zone. IsoLocalTime finds the offset by
 * reading the same fields as if they were UTC (through DaysFromCivil) and subtracting that
 * instant. LinePieceOf puts these together with PieceResultName, so a shipped row carries the same
 * time text and result name that the statistics use.
 */
#include "production/piece_record.h"

#include <ctime>

#include "common/cformat.h"
#include "common/json_text.h"
#include "config/product_table.h"
#include "production/result_codes.h"

namespace tav {

namespace {

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February are counted as the last months of the year before, so a leap day falls
    // at the end of that year.
    y -= m <= 2;
    // Years before 0 round down to the era before them, not toward zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For the first day of 1970: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080; then 4 *
    // 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The clock fields read as if they were UTC.
std::int64_t FieldsAsUtc(const LocalTime& t) {
    return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
               86400 +
           t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

std::optional<std::int64_t> LocalInstant(const LocalTime& time) {
    std::tm fields{};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    // -1 lets mktime decide whether daylight saving time applies to these fields.
    fields.tm_isdst = -1;
    const std::time_t instant = std::mktime(&fields);
    // -1 is also the last second of 1969, which no log holds.
    if (instant == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(instant);
}

std::string IsoLocalTime(const LocalTime& time) {
    const std::optional<std::int64_t> instant = LocalInstant(time);
    // A time mktime cannot convert gives empty text.
    if (!instant) return {};
    // A time that does not exist (the hour a clock is put forward) is moved by mktime; the
    // offset is then that of the moved time, and the fields written are the ones logged.
    const std::int64_t offset = FieldsAsUtc(time) - *instant;
    const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
    return Format("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, offset < 0 ? '-' : '+',
                  static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}

std::string PieceResultName(const std::string& product, std::uint8_t code, bool passed) {
    // A failed piece that carries the pass code gets its own name instead of the pass code's name.
    if (!passed && code == kResultPass) return "no result";
    const std::optional<std::uint8_t> type = product::CodeOf(product);
    if (type) {
        const std::string_view name = ResultCodeName(*type, code);
        if (!name.empty()) return std::string(name);
    }
    // A product the table does not know, or a code it gives no name, is shown as hex: code 5
    // becomes "0x05".
    return Format("0x%02X", code);
}

LinePiece LinePieceOf(const LoggedPiece& piece, const std::string& station) {
    LinePiece line;
    line.station = station;
    line.writerKey = piece.writerKey;
    line.logFile = piece.logFile;
    line.number = piece.number;
    line.time = IsoLocalTime(piece.time);
    line.product = piece.product;
    line.checksum = piece.checksum;
    line.resultCode = piece.resultCode;
    // This uses the same function as the statistics, so failure counts from the database match
    // those from the local logs.
    line.resultName = PieceResultName(piece.product, piece.resultCode, piece.passed);
    line.passed = piece.passed;
    return line;
}

// The checksum is written with "%02X", so it has at least two digits (0x1234 gives "0x1234"). The
// object ends with a line feed, giving one piece per line.
std::string PieceResultJson(const LinePiece& piece) {
    return "{\"station\":" + JsonString(piece.station) +
           ",\"writer\":" + JsonString(piece.writerKey) +
           ",\"logFile\":" + JsonString(piece.logFile) + Format(",\"piece\":%d", piece.number) +
           ",\"time\":" + JsonString(piece.time) + ",\"product\":" + JsonString(piece.product) +
           Format(",\"checksum\":\"0x%02X\",\"resultCode\":\"0x%02X\"", piece.checksum,
                  piece.resultCode) +
           ",\"resultName\":" + JsonString(piece.resultName) +
           ",\"passed\":" + (piece.passed ? "true" : "false") + "}\n";
}

}  // namespace tav
