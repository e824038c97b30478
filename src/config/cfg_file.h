#pragma once
// Reading a CFG file: the "Config" section of the INI text, with the default of every key
// that is missing.  The configuration dialog's Load CFG applies the values.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

struct CfgValues {
    std::uint8_t gConfigType = 0;
    // 255 (also when missing): the file names no type, and the values below are not read.
    std::uint8_t gDeviceType = 255;
    std::uint8_t gPinIndex = 255;
    std::uint8_t gRollingEnable = 0;
    std::uint32_t gRollingStart = 1;
    std::uint32_t gRollingStep = 2;
    std::uint32_t gRollingEnd = 3;
    std::uint8_t gTypeCfg = 255;
    std::array<std::uint8_t, 10> gPinL{255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    std::array<std::uint8_t, 10> gPinR{255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // The operator's text naming the first key that is missing, or whose value is no whole
    // number or does not fit its field; empty when every key read is sound.  Keys after
    // gDeviceType are not looked at when it is 255.
    std::string fault;
};

// Every value is read as the INI integer functions read it and cut to its field's width.
CfgValues ParseCfg(std::string_view text);

}  // namespace tav
