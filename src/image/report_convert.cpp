#include "image/report_convert.h"

#include <algorithm>
#include <cctype>

#include "app/main_dlg.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "image/image_texts.h"

namespace tav {

namespace {

constexpr char kRomData[] = "[Rom Data]";
constexpr char kEndRecord[] = ":00000001FF";
constexpr char kNoRomData[] = "This file is not a read-back report: it has no [Rom Data] line.";
constexpr char kShortRow[] = "Line %zu of the report is too short for an address and 16 bytes:\n%s";
constexpr char kNotTwoDigits[] =
    "Line %zu of the report has no byte of two digits at character %zu:\n%s";
constexpr std::size_t kRowBytes = 16;

// Character position of byte i of a row: four groups of four, each led by a blank.
constexpr std::size_t BytePosition(std::size_t i) {
    return 8 + 4 * i + i / 4;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Why a "[Rom Data]" row cannot become a record, or nothing.  Its address and each of its
// bytes must hold two characters that are not blanks: a row a digit short would otherwise
// make a record of odd length, and a row padded with blanks one with blanks for data.
std::string RowFault(std::string_view line, std::size_t lineNumber) {
    std::string_view content = line;
    while (!content.empty() && IsBlank(content.back())) content.remove_suffix(1);
    if (content.size() < BytePosition(kRowBytes - 1) + 2)
        return Format(kShortRow, lineNumber, std::string(line).c_str());
    auto twoDigits = [&](std::size_t at) { return !IsBlank(line[at]) && !IsBlank(line[at + 1]); };
    for (const std::size_t at : {std::size_t{0}, std::size_t{2}})
        if (!twoDigits(at))
            return Format(kNotTwoDigits, lineNumber, at + 1, std::string(line).c_str());
    for (std::size_t i = 0; i < kRowBytes; ++i)
        if (!twoDigits(BytePosition(i)))
            return Format(kNotTwoDigits, lineNumber, BytePosition(i) + 1,
                          std::string(line).c_str());
    return {};
}

// The value a two-character hex text has as far as it is hex (no digit: 0).
unsigned PartialHex(std::string_view text) {
    unsigned value = 0;
    for (char c : text) {
        const std::uint8_t d = HexDigit(c);
        if (d > 15) break;
        value = value * 16 + d;
    }
    return value;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool EndsWithTxt(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".txt";
}

std::filesystem::path WithSuffix(const std::filesystem::path& report, const char* suffix) {
    std::string name = report.filename().string();
    if (EndsWithTxt(name)) name.resize(name.size() - 4);
    return report.parent_path() / (name + suffix);
}

}  // namespace

ConvertOutcome ConvertReport(std::string_view report) {
    const std::vector<std::string_view> lines = Lines(report);
    const auto romData = std::find(lines.begin(), lines.end(), std::string_view(kRomData));
    if (romData == lines.end()) return {std::nullopt, kNoRomData};

    ConvertedReport out;
    // The column header and the "=" rule follow; the rows start after them.
    std::size_t n = static_cast<std::size_t>(romData - lines.begin()) + 3;
    for (; n < lines.size() && !lines[n].starts_with('-'); ++n) {
        const std::string_view line = lines[n];
        if (std::string fault = RowFault(line, n + 1); !fault.empty())
            return {std::nullopt, std::move(fault)};
        unsigned sum = kRowBytes + PartialHex(line.substr(0, 2)) + PartialHex(line.substr(2, 2));
        std::string record = ":10" + std::string(line.substr(0, 4)) + "00";
        for (std::size_t i = 0; i < kRowBytes; ++i) {
            const std::string_view digits = line.substr(BytePosition(i), 2);
            record += digits;
            sum += PartialHex(digits);
        }
        record += Format("%02X", (0x100 - (sum & 0xFF)) & 0xFF);
        out.h16 += record + "\r\n";
    }
    out.h16 += kEndRecord;

    // Every line after the dashed rule is an info-block row; a position past the end of its
    // line reads as an erased byte.
    for (++n; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        for (std::size_t i = 0; i < kRowBytes; ++i) {
            const std::size_t at = BytePosition(i);
            out.info.push_back(at < line.size() ? HexByte(line.substr(at, 2)) : 0xFF);
        }
    }
    return {std::move(out), {}};
}

std::filesystem::path ConvertedH16Path(const std::filesystem::path& report) {
    return WithSuffix(report, ".h16");
}

std::filesystem::path ConvertedInfoPath(const std::filesystem::path& report) {
    return WithSuffix(report, "_iChipInfo.BIN");
}

void CMainDlg::OnConvert() {
    FileDialogRequest request;
    request.open = true;
    request.overwritePrompt = true;
    const std::optional<std::string> chosen = Op().ChooseFile(request);
    if (!chosen) return;
    // Only a regular file is read: a folder or a FIFO is refused like a missing file.
    std::string content;
    if (!ReadRegularFile(*chosen, content)) {
        Op().ShowMessage(texts::kFileNotExit, {}, MessageKind::Warning);
        return;
    }
    const ConvertOutcome outcome = ConvertReport(content);
    if (!outcome.files) {
        Op().ShowMessage(ShortText(outcome.error), {}, MessageKind::Warning);
        return;
    }
    std::string error;
    const std::string info(outcome.files->info.begin(), outcome.files->info.end());
    if (!WriteFileAtomically(ConvertedH16Path(*chosen), outcome.files->h16, &error) ||
        !WriteFileAtomically(ConvertedInfoPath(*chosen), info, &error))
        Op().ShowMessage(ShortText(error), {}, MessageKind::Warning);
}

}  // namespace tav
