// The CFG file reader: any text gives values, and a file that names no type reads nothing
// beyond the type.  A file with no fault is whole: written again as Save CFG writes its keys,
// it reads back to the same values without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/cformat.h"
#include "config/cfg_file.h"

namespace {

std::string Written(const tav::CfgValues& v) {
    std::string text = "[Config]\r\n";
    const auto put = [&text](const std::string& key, const std::string& value) {
        text += key + "=" + value + "\r\n";
    };
    const auto put8 = [&put](const std::string& key, unsigned value) {
        put(key, tav::Format("%4d", value));
    };
    const auto put32 = [&put](const std::string& key, std::uint32_t value) {
        put(key, tav::Format("%6d", static_cast<std::int32_t>(value)));
    };
    put8("gConfigType", v.gConfigType);
    put8("gDeviceType", v.gDeviceType);
    put8("gPinIndex", v.gPinIndex);
    put8("gRollingEnable", v.gRollingEnable);
    put32("gRollingStart", v.gRollingStart);
    put32("gRollingStep", v.gRollingStep);
    put32("gRollingEnd", v.gRollingEnd);
    put8("gTypeCfg", v.gTypeCfg);
    for (int i = 0; i < 10; ++i) put8("gPinL" + std::to_string(i + 1), v.gPinL[i]);
    for (int i = 0; i < 10; ++i) put8("gPinR" + std::to_string(i + 1), v.gPinR[i]);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tav::CfgValues v =
        tav::ParseCfg(std::string_view(reinterpret_cast<const char*>(data), size));
    if (v.gDeviceType == 255) {
        const tav::CfgValues defaults;
        if (v.gRollingStart != defaults.gRollingStart || v.gPinL != defaults.gPinL ||
            v.gTypeCfg != defaults.gTypeCfg)
            std::abort();
        return 0;
    }
    if (!v.fault.empty()) return 0;
    const tav::CfgValues again = tav::ParseCfg(Written(v));
    if (!again.fault.empty() || again.gConfigType != v.gConfigType ||
        again.gDeviceType != v.gDeviceType || again.gPinIndex != v.gPinIndex ||
        again.gRollingEnable != v.gRollingEnable || again.gRollingStart != v.gRollingStart ||
        again.gRollingStep != v.gRollingStep || again.gRollingEnd != v.gRollingEnd ||
        again.gTypeCfg != v.gTypeCfg || again.gPinL != v.gPinL || again.gPinR != v.gPinR)
        std::abort();
    return 0;
}
