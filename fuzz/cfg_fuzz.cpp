// The CFG file reader: any text gives values, and a file that names no type reads nothing
// beyond the type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/cfg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tav::CfgValues v =
        tav::ParseCfg(std::string_view(reinterpret_cast<const char*>(data), size));
    if (v.gDeviceType == 255) {
        const tav::CfgValues defaults;
        if (v.gRollingStart != defaults.gRollingStart || v.gPinL != defaults.gPinL ||
            v.gTypeCfg != defaults.gTypeCfg)
            std::abort();
    }
    return 0;
}
