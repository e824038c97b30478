#pragma once
// Turning a saved read-back report back into machine-readable files: its "[Rom Data]" rows
// into an H16 program, the rows after the dashed rule into the info-block bytes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

struct ConvertedReport {
    std::string h16;                 // one ":10" record per row, CR LF; the end record last
    std::vector<std::uint8_t> info;  // 16 bytes per info-block row
};

struct ConvertOutcome {
    std::optional<ConvertedReport> files;
    std::string error;  // why the report cannot be converted, naming the line
};

// Reads a report from memory (LF or CR LF line ends).
ConvertOutcome ConvertReport(std::string_view report);

// The two output paths for a chosen report path: a ".txt" extension (any case) is dropped,
// any other name is kept whole.
std::filesystem::path ConvertedH16Path(const std::filesystem::path& report);
std::filesystem::path ConvertedInfoPath(const std::filesystem::path& report);

}  // namespace tav
