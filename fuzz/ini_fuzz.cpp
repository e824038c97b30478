// The INI reader behind writer.cfg, tavwriter.ini, CFG and project files: any text parses;
// a key written is read back as written, and the text written parses to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/ini_file.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tav::IniDocument doc = tav::IniDocument::Parse(text);
    const tav::IniDocument again = tav::IniDocument::Parse(doc.Text());
    for (const char* section : {"Config", "Service", "Usb", "IC TYPE"}) {
        for (const std::string& key : doc.Keys(section)) {
            const auto value = doc.Get(section, key);
            Require(value.has_value());
            Require(again.Get(section, key) == value);
            (void)tav::ProfileIntFromText(*value);
        }
    }
    doc.Set("Config", "gDeviceType", "   7");
    Require(doc.Get("config", "GDEVICETYPE") == std::string("7"));
    Require(tav::IniDocument::Parse(doc.Text()).Get("Config", "gDeviceType") == std::string("7"));
    doc.Remove("Config", "gDeviceType");
    return 0;
}
