/*
 * Turns the --sim-... options into the virtual Writer's settings and the number of Writers plugged
 * in, and supplies their help text. ParseSimOptions walks the option map, parses each value with
 * small hex, decimal, switch and fault parsers, and writes straight into setup. The first option
 * that is unknown, unreadable or malformed stops the walk with a message naming it. Values stored
 * before that point stay in setup.
 */
#include "cli/sim_options.h"

#include <array>

#include "cli/steps.h"
#include "common/file_io.h"

namespace tav::cli {

namespace {

// Accepts one or two hex digits in either case, so "7" and "07" both give 0x07. Empty text, three
// digits or any other character returns false and leaves value untouched.
bool ParseHexByte(const std::string& text, std::uint8_t& value) {
    if (text.empty() || text.size() > 2) return false;
    unsigned v = 0;
    for (char c : text) {
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    value = static_cast<std::uint8_t>(v);
    return true;
}

// Accepts decimal digits only, with no sign. The nine-digit limit keeps the total below 10^9, so
// it cannot overflow before the comparison with max. With max 16, "16" passes and "17" fails.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value <= max;
}

// "all" selects kAll; any other text must be a single hex command code such as "0D".
bool ParseFault(const std::string& text, sim::CommandFault& fault) {
    if (text == "all") {
        fault.code = sim::CommandFault::kAll;
        return true;
    }
    std::uint8_t code = 0;
    if (!ParseHexByte(text, code)) return false;
    fault.code = code;
    return true;
}

// Accepts only the exact lowercase words yes and no.
bool ParseSwitch(const std::string& text, bool& value) {
    if (text == "yes") {
        value = true;
    } else if (text == "no") {
        value = false;
    } else {
        return false;
    }
    return true;
}

// "X.YZ": the digits are the nibbles of the version bytes, as the firmware reports them.
bool ParseFirmware(const std::string& text, sim::WriterOptions& writer) {
    // For example, "3.37,1" gives major 3, minor 0x37 and model 1. "3.37" alone leaves the model
    // as it was.
    const std::vector<std::string> parts = SplitList(text);
    if (parts.empty() || parts.size() > 2) return false;
    const std::string& v = parts[0];
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Requires exactly one digit, a dot and two digits, so "3.7" and "10.00" are refused.
    if (v.size() != 4 || !digit(v[0]) || v[1] != '.' || !digit(v[2]) || !digit(v[3])) return false;
    writer.firmwareMajor = static_cast<std::uint8_t>(v[0] - '0');
    writer.firmwareMinor = static_cast<std::uint8_t>((v[2] - '0') << 4 | (v[3] - '0'));
    if (parts.size() == 2) {
        unsigned long model = 0;
        if (!ParseNumber(parts[1], 255, model)) return false;
        writer.model = static_cast<std::uint8_t>(model);
    }
    return true;
}

// Copies the file's bytes unchanged; returns false when ReadRegularFile cannot read the file.
bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::string content;
    if (!ReadRegularFile(path, content)) return false;
    bytes.assign(content.begin(), content.end());
    return true;
}

}  // namespace

// The map visits names in sorted order, not in the order the options were typed. No branch here
// depends on another option's value.
std::string ParseSimOptions(const std::map<std::string, std::string>& options, SimSetup& setup) {
    sim::WriterOptions& w = setup.writer;
    for (const auto& [name, value] : options) {
        const std::string option = "--sim-" + name;
        bool ok = true;
        if (name == "record") {
            // The record folder must not be empty.
            ok = !value.empty();
            w.recordDir = value;
        } else if (name == "result") {
            // The list replaces any earlier one. "00,0D" gives two result codes, and ok stays
            // false once any item fails.
            w.autoResults.clear();
            for (const std::string& item : SplitList(value)) {
                std::uint8_t code = 0;
                ok = ok && ParseHexByte(item, code);
                w.autoResults.push_back(code);
            }
        } else if (name == "firmware") {
            ok = ParseFirmware(value, w);
        } else if (name == "chip") {
            // chip and info have their own message because their value is a file name, not a
            // number.
            if (!ReadBytes(value, w.chipMemory)) return option + ": cannot read " + value;
        } else if (name == "info") {
            if (!ReadBytes(value, w.infoBlock)) return option + ": cannot read " + value;
        } else if (name == "rolling-bank") {
            ok = ParseHexByte(value, w.rollingBank);
        } else if (name == "testmode") {
            // SplitList always returns at least one item, so parts[0] exists. "00,02" sets status
            // 0x00 and type 0x02, while "00" leaves testModeType unchanged.
            const std::vector<std::string> parts = SplitList(value);
            std::uint8_t type = 0;
            ok = parts.size() <= 2 && ParseHexByte(parts[0], w.testModeStatus) &&
                 (parts.size() == 1 || ParseHexByte(parts[1], type));
            if (parts.size() == 2) w.testModeType = type;
        } else if (name == "checksum") {
            const std::vector<std::string> parts = SplitList(value);
            std::array<std::uint8_t, 2> bytes{};
            // Requires exactly two hex bytes; one or three items are refused.
            ok = parts.size() == 2 && ParseHexByte(parts[0], bytes[0]) &&
                 ParseHexByte(parts[1], bytes[1]);
            w.readChecksum = bytes;
        } else if (name == "trail") {
            std::array<std::uint8_t, 16> bytes{};
            // Requires exactly 32 hex digits, read two at a time, so "0011..." gives bytes[0]=0x00
            // and bytes[1]=0x11.
            ok = value.size() == 32;
            for (std::size_t i = 0; ok && i < 16; ++i)
                ok = ParseHexByte(value.substr(2 * i, 2), bytes[i]);
            w.trailBytes = bytes;
        } else if (name == "info-write") {
            ok = ParseHexByte(value, w.infoWriteResult);
        } else if (name == "read-size") {
            unsigned long size = 0;
            // 0xFFFFFF is 16777215, eight digits, which fits ParseNumber's nine-digit limit.
            ok = ParseNumber(value, 0xFFFFFF, size);
            w.readSize = static_cast<std::uint32_t>(size);
        } else if (name == "packet") {
            unsigned long limit = 0;
            // Allows 1 to 512 bytes per read; zero is refused.
            ok = ParseNumber(value, 512, limit) && limit > 0;
            w.packetLimit = limit;
        } else if (name == "flash-status") {
            const std::vector<std::string> parts = SplitList(value);
            std::uint8_t status = 0, protection = 0;
            ok = parts.size() <= 2 && ParseHexByte(parts[0], status) &&
                 (parts.size() == 1 || ParseHexByte(parts[1], protection));
            // The first item always sets flashStatus; flashValue changes only when a second item
            // is given.
            w.flashStatus = status;
            if (parts.size() == 2) w.flashValue = protection;
        } else if (name == "tester") {
            // OP:BYTES,...: the reply to a Tester operation code, as hex digits.
            for (const std::string& item : SplitList(value)) {
                // Each item splits at its colon, so "A2:EA0100" maps operation 0xA2 to the reply
                // bytes EA 01 00. The reply needs a non-zero, even number of digits. A later item
                // for the same operation replaces the earlier reply.
                const std::vector<std::string> parts = SplitList(item, ':');
                std::uint8_t op = 0;
                ok = ok && parts.size() == 2 && ParseHexByte(parts[0], op) && !parts[1].empty() &&
                     parts[1].size() % 2 == 0;
                std::vector<std::uint8_t> reply;
                for (std::size_t i = 0; ok && i < parts[1].size(); i += 2) {
                    std::uint8_t b = 0;
                    ok = ParseHexByte(parts[1].substr(i, 2), b);
                    reply.push_back(b);
                }
                if (ok) w.testerReplies[op] = std::move(reply);
            }
        } else if (name == "no-reply") {
            // The three fault options share ParseFault: each takes one hex command code, or all.
            ok = ParseFault(value, w.noReply);
        } else if (name == "wrong-code") {
            ok = ParseFault(value, w.wrongCode);
        } else if (name == "short-reply") {
            ok = ParseFault(value, w.shortReply);
        } else if (name == "endless-nak") {
            ok = ParseSwitch(value, w.endlessNak);
        } else if (name == "open-fail") {
            ok = ParseSwitch(value, w.openFails);
        } else if (name == "unplug-after") {
            unsigned long blocks = 0;
            // The limit of 0xFFFFFF keeps the block count within an int.
            ok = ParseNumber(value, 0xFFFFFF, blocks);
            w.unplugAfterBlocks = static_cast<int>(blocks);
        } else if (name == "writers") {
            unsigned long count = 0;
            // Allows 0 to 16 Writers; 0 plugs none in at start.
            ok = ParseNumber(value, 16, count);
            setup.count = static_cast<int>(count);
        } else {
            // An unknown name stops the walk at once, before later names are looked at.
            return "unknown option " + option;
        }
        if (!ok) return option + ": invalid value " + value;
    }
    return {};
}

// Lists the same option names that ParseSimOptions accepts, which alone decides what is valid.
std::string SimOptionsHelpText() {
    return "  --sim-record DIR        virtual Writer: write config1.bin, config2.bin, image.bin\n"
           "                          and requests.log into DIR\n"
           "  --sim-result CODES      virtual Writer: AUTO result per piece, hex, comma-separated\n"
           "                          (00,0D,00); the last repeats\n"
           "  --sim-firmware X.YZ[,MODEL]  virtual Writer: firmware version and model byte it\n"
           "                          reports (default 3.37,1)\n"
           "  --sim-chip FILE         virtual Writer: preset code memory of the chip\n"
           "  --sim-info FILE         virtual Writer: preset info block of the chip\n"
           "  --sim-writers N         virtual Writers plugged in (default 1; 0: none)\n"
           "  --sim-rolling-bank HH   virtual Writer: the rolling-code bank it reports\n"
           "  --sim-testmode HH[,TT]  virtual Writer: the test-mode status byte (00: ok) and\n"
           "                          the type byte of its reply\n"
           "  --sim-checksum HH,HH    virtual Writer: bytes 1 and 2 of the read-checksum reply\n"
           "  --sim-trail HEX         virtual Writer: the 16 function-trail bytes (32 digits)\n"
           "  --sim-info-write HH     virtual Writer: the write-info-block result (00: written)\n"
           "  --sim-read-size N       virtual Writer: the code-memory size a read announces\n"
           "  --sim-packet N          virtual Writer: at most N bytes per read of a transfer\n"
           "  --sim-flash-status HH[,VV]  virtual Writer: flash status and value bytes\n"
           "  --sim-tester OP:BYTES,...  virtual Writer: its reply to a Tester operation code\n"
           "                          (hex: A2:EA0100)\n"
           "  --sim-no-reply CODE|all     fault: no reply to that command (hex code)\n"
           "  --sim-wrong-code CODE|all   fault: a wrong reply code\n"
           "  --sim-short-reply CODE|all  fault: only the first reply byte\n"
           "  --sim-endless-nak yes   fault: other bytes instead of every acknowledgement\n"
           "  --sim-unplug-after N    fault: pulled out after N image blocks\n"
           "  --sim-open-fail yes     fault: the Writer cannot be opened\n";
}

}  // namespace tav::cli
