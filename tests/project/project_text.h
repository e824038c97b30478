#pragma once
// Project file texts for the load tests: a set-up as the dialogs make it, with any key
// replaced or dropped to make the file a test needs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/cformat.h"
#include "common/crc16.h"
#include "common/hex_text.h"

namespace tav::test {

struct ProjectText {
    std::string device;
    std::string fileName = "C:\\work\\p.h16";
    std::string fileLines;  // the keys of [File Information] after FileName
    std::vector<std::pair<std::string, std::string>> config;  // [Config] in file order
    std::string userData;  // the keys of [User Data Information]; empty: no section

    // Sets a key of [Config] (appended when new); a null value drops it.
    ProjectText& Set(const std::string& key, const char* value) {
        for (auto it = config.begin(); it != config.end(); ++it) {
            if (it->first != key) continue;
            if (value)
                it->second = value;
            else
                config.erase(it);
            return *this;
        }
        if (value) config.emplace_back(key, value);
        return *this;
    }
    // The user data as the save stores them, with their checksum.
    ProjectText& UserData(const std::vector<std::uint8_t>& data,
                          const std::string& name = "C:\\work\\u.bin") {
        userData =
            Format("gHaveUserData=   1\r\ngUserDataFileSize=%4zu\r\n", data.size()) +
            "gUserDataAddressStart=8192\r\ngUserDataAddressEnd=16383\r\ngUserDataName=" + name +
            "\r\n" +
            Format("gUserDataFileChecksum=0x%.6X\r\n", Crc16Xmodem(data.data(), data.size()));
        for (std::size_t i = 0; i < data.size() / 16; ++i)
            userData += Format("L%zu=", i) + HexText(data.data() + 16 * i, 16) + "\r\n";
        return *this;
    }
    std::string Text() const {
        std::string text = "[IC Information]\r\nDevice=" + device +
                           "\r\nCheckSum=0x00ABCD\r\nTavCheckSum=0x00BEBC\r\n[File "
                           "Information]\r\nFileName=" +
                           fileName + "\r\n" + fileLines + "[Config]\r\n";
        for (const auto& [key, value] : config) text += key + "=" + value + "\r\n";
        if (!userData.empty()) text += "[User Data Information]\r\n" + userData;
        return text;
    }
};

// The keys of [Config] for a type, its package slot, pin count, sizes and option word, with
// every pin at its first entry and the option bits given.
inline ProjectText ChipProject(const std::string& device, int type, int slot, int pins,
                               std::uint32_t rom, std::uint32_t info, std::uint8_t typeCfg,
                               std::uint32_t word) {
    ProjectText p;
    p.device = device;
    const auto put = [&p](const std::string& key, const std::string& value) {
        p.config.emplace_back(key, value);
    };
    put("gConfigType", "   3");
    put("gDeviceType", Format("%4d", type));
    put("gPinIndex", Format("%4d", slot));
    put("gRollingEnable", "   0");
    put("gRollingStart", "     1");
    put("gRollingStep", "     1");
    put("gRollingEnd", " 10000");
    put("gTypeCfg", Format("%4d", typeCfg));
    for (int i = 1; i <= 10; ++i) put(Format("gPinL%d", i), "   0");
    for (int i = 1; i <= 10; ++i) put(Format("gPinR%d", i), i == 10 ? "   1" : "   0");
    put("gCodeSize", Format("%6u", rom));
    put("gHexSize", " 65535");
    put("gRomSize", Format("%6u", rom));
    put("gInfoSize", Format("%4u", info));
    put("gPinNum", Format("%4d", pins));
    put("gH16_Checksum", "0x00ABCD");
    put("gInfo_Checksum", Format("0x%.6X", word));
    put("gChkProcess", "      13");
    put("gPort0", " 255");
    put("gPort1", " 255");
    put("gPort2", " 255");
    put("gOptionCfg", " 254");
    return p;
}

// KR3579 in LQ032, every option box off: option word 0x89 + 0x40 + 0x10 + 0x20.
inline ProjectText Kr3579Project(const std::string& fileLines) {
    ProjectText p = ChipProject("KR3579LQ032", 7, 2, 32, 16384, 256, 0xFF, 0xF9);
    p.fileLines = fileLines;
    return p;
}

// VT8302 in LQ032, the chip with user data; no VT option on.
inline ProjectText Vt8302Project(const std::string& fileLines) {
    ProjectText p = ChipProject("VT8302LQ032", 28, 1, 32, 49152, 0, 0xFF, 0);
    p.fileLines = fileLines;
    p.Set("BL Password", "").Set("OCD Password", "");
    return p;
}

}  // namespace tav::test
