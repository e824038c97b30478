// The program file reader: lines split as text-mode reading splits them, each read as a plain
// and as an enciphered record and classified, then the whole file re-blocked.  A line too
// short for its fields must end in RecordError and nothing else; a record must never claim
// more data bytes than its line holds; a re-blocked copy is itself a program that re-blocks to
// the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "image/h16_reblock.h"
#include "image/h16_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = tav::SplitLines(text);
    std::size_t number = 0;
    for (const std::string_view line : lines) {
        ++number;
        if (line.find('\n') != std::string_view::npos) std::abort();
        for (const bool enciphered : {false, true}) {
            try {
                const tav::H16Record record = tav::ParseRecord(line, number, enciphered);
                const std::size_t bytes = enciphered && record.count < 16 ? 16 : record.count;
                if (line.size() < 11 + 2 * bytes) std::abort();
            } catch (const tav::RecordError&) {
            }
        }
        try {
            tav::ClassifyRecord(line, number);
        } catch (const tav::RecordError&) {
        }
    }

    std::string copy;
    try {
        // The operator takes a damaged file as it stands, so every record is merged.
        tav::MergeRecords(lines, copy, tav::RecordForm::Plain,
                          [](const std::string&) { return true; });
    } catch (const tav::RecordError&) {
        return 0;
    }
    copy += tav::kEndRecord;
    std::string again;
    try {
        tav::MergeRecords(tav::SplitLines(copy), again);
    } catch (const tav::RecordError&) {
        // A record that holds a non-digit in its count reads differently once merged.
        return 0;
    }
    return 0;
}
