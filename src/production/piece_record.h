#pragma once
// A logged piece as other programs see it: the local time written as ISO 8601 with the zone's
// offset, the result code named by the product's type, and one JSON object per piece for the
// results file of the command line.
#include <cstdint>
#include <optional>
#include <string>

#include "app/line_records.h"
#include "app/logged_piece.h"
#include "app/ports.h"

namespace tav {

// The local time as a point in time, seconds since 1970 UTC, through the C library's time
// zone (the zone the station runs in).  In the hour a clock is put back, a time that happens
// twice is taken as the C library takes it (mktime with the daylight flag unknown).  Nothing
// for a date the C library cannot convert.
std::optional<std::int64_t> LocalInstant(const LocalTime& time);

// "2026-12-13T09:30:15+01:00": the local time with the zone's offset at that time; "Z" is
// never used, UTC is "+00:00".  Empty for a date the C library cannot convert.
std::string IsoLocalTime(const LocalTime& time);

// The name of a piece's result, the same for the log, the line database and the statistics:
// - the name that the result-code table of the product's type gives the code;
// - "0xNN" (two upper-case hex digits) when the table has no name for it, or the product is
//   not in the catalogue;
// - "no result" for a failed piece whose code is 0x00: the Writer was not reached, and
//   "NO_ERR" would read as a pass.
std::string PieceResultName(const std::string& product, std::uint8_t code, bool passed);

// The piece as the line database ships it, for this station.
LinePiece LinePieceOf(const LoggedPiece& piece, const std::string& station);

// One line of the results file: a JSON object with station, writer, logFile, piece, time,
// product, checksum ("0x..", as the log's header), resultCode ("0x..", two digits),
// resultName and passed, then a line feed.
std::string PieceResultJson(const LinePiece& piece);

}  // namespace tav
