// The read-back report reader behind Convert: any text is either converted or refused with a
// reason; a converted program is whole records of 16 bytes and ends with the end record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "image/h16_record.h"
#include "image/report_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tav::ConvertOutcome outcome =
        tav::ConvertReport(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!outcome.files) {
        if (outcome.error.empty()) std::abort();
        return 0;
    }
    const std::string_view h16 = outcome.files->h16;
    const std::string_view end = tav::kEndRecord;
    if (h16.size() < end.size() || h16.substr(h16.size() - end.size()) != end) std::abort();
    if (outcome.files->info.size() % 16 != 0) std::abort();
    return 0;
}
