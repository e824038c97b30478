#pragma once
// The production log: one file per Download to Buffer in the Log folder, a header naming the
// product and its checksum, then one line per piece.  8-bit text, fields separated by tabs,
// lines ended by a single line feed, written as raw bytes.
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/ports.h"

namespace tav {

// "log_YYYYMMDDhhmmss.txt" for the local time the log was opened.
std::string ProductionLogName(const LocalTime& now);

// The header: product line, checksum line, an empty line and the column titles.
std::string ProductionLogHeader(const std::string& productName, std::uint32_t tavChecksum);

// One piece: running number, local date and time, Pass or Fail, the result code.
std::string ProductionLogLine(int number, const LocalTime& now, bool pass, std::uint8_t code);

// "PASS: n pcs / FAIL: n pcs", shown under the result picture.
std::string ProductionCounterText(int passCount, int failCount);

// Creates the file with the header, or adds the header to a file of that name (a log of the
// same second), synced to the disk; false when it could not be written completely, with
// error (when given) naming the file and the system's reason.
bool CreateProductionLog(const std::filesystem::path& path, const std::string& header,
                         std::string* error = nullptr);

// Appends one line and syncs it to the disk, so a piece whose result is shown is in the log
// even after a crash or a power cut.  The text is written whole or not at all: false when it
// could not be written, with error (when given) naming the file and the system's reason.
bool AppendProductionLog(const std::filesystem::path& path, const std::string& line,
                         std::string* error = nullptr);

}  // namespace tav
