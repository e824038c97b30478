// The program file reader: lines split as text-mode reading splits them, each read as a plain
// and as an enciphered record.  A line too short for its fields must end in RecordError and
// nothing else; a record must never claim more data bytes than its line holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "image/h16_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t number = 0;
    for (const std::string_view line : tav::SplitLines(text)) {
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
    }
    return 0;
}
