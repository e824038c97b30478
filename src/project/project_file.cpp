// The text of a project file: written key by key through the INI writer in the order the
// files have always had, read back with the profile functions' rules.
#include "project/project_file.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "common/cformat.h"
#include "common/crc16.h"
#include "common/hex_text.h"
#include "common/ini_file.h"
#include "config/product_table.h"
#include "config/stored_config.h"
#include "config/type_dialog.h"
#include "image/h16_record.h"
#include "image/image_texts.h"
#include "image/record_cipher.h"

namespace tav {

namespace {

constexpr char kIcSection[] = "IC Information";
constexpr char kEnhancedSection[] = "Enhanced Function";
constexpr char kFileSection[] = "File Information";
constexpr char kConfigSection[] = "Config";
constexpr char kUserDataSection[] = "User Data Information";

constexpr char kLineMissing[] =
    "The project file has no line %s in [%s] !! \r\nPlease check the project file.";
constexpr char kLineShort[] =
    "The line %s in [%s] of the project file is too short !! \r\nPlease check the project file.";
constexpr char kFileKind[] = "project";
// The one chip with a user data area, and its fixed area: 16 pages of 512 bytes from 0x2000.
constexpr std::uint8_t kUserDataType = 28;
constexpr std::uint32_t kUserDataStart = 0x2000;
constexpr std::uint32_t kUserDataSize = 16 * 512;
constexpr char kNoCode[] =
    "The project file holds no program code for the code memory of the chip, only the end "
    "record !! \r\nPlease check the project file.";
constexpr char kTextBreaksFile[] =
    "\"%s\" holds a line break and cannot be stored in a project file !!";

// The text sizes the profile reader has always been given (the terminator not counted).
constexpr std::size_t kDeviceChars = 23;
constexpr std::size_t kChecksumChars = 23;
constexpr std::size_t kPasswordChars = 39;
constexpr std::size_t kUserDataLineDigits = 32;

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A key of a numbered series ("L0", "gPinR10").  Built piece by piece: GCC 12 at -O3
// mistakes a literal + a temporary string for an overlapping copy (-Wrestrict).
std::string NumberedKey(std::string_view stem, std::size_t number) {
    std::string key(stem);
    key += std::to_string(number);
    return key;
}

std::string PinKey(char side, int index) {
    const char stem[] = {'g', 'P', 'i', 'n', side};
    return NumberedKey(std::string_view(stem, sizeof stem), static_cast<std::size_t>(index + 1));
}

// A text value must stay on its line: a line break would start keys of its own.
void CheckOneLine(const std::string& text) {
    if (text.find_first_of("\r\n") != std::string::npos)
        throw ProjectError(Format(kTextBreaksFile, text.c_str()));
}

class Writer {
  public:
    void Text(const char* section, const std::string& key, const std::string& value) {
        doc_.Set(section, key, value);
    }
    // "%4d" for the 8-bit fields and the small sizes; "%6d" for 32-bit fields, signed as the
    // file has always held them (reading keeps the 32-bit pattern).
    void Small(const char* section, const std::string& key, std::uint32_t value) {
        Text(section, key, Format("%4d", static_cast<std::int32_t>(value)));
    }
    void Wide(const char* section, const char* key, std::uint32_t value) {
        Text(section, key, Format("%6d", static_cast<std::int32_t>(value)));
    }
    void Hex(const char* section, const char* key, std::uint32_t value) {
        Text(section, key, Format("0x%.6X", value));
    }
    // An identifier of the Security dialog; empty when it is not set.
    void Id(const char* key, std::int32_t value, std::int32_t notSet) {
        Text(kEnhancedSection, key, value == notSet ? std::string() : Format("%4d", value));
    }
    std::string Result() const { return doc_.Text(); }

  private:
    IniDocument doc_;
};

// Program lines as the file stores them: "E" lines enciphered for a VT chip with "e16 Prog.",
// the lines of an e16 file as they stand, "L" lines otherwise.  The series ends with the end
// record, which a program file without one gets here, so that the project loads.
void PutProgramLines(Writer& out, const SessionSettings& s, const ProjectSource& source) {
    if (!source.program) return;
    const bool e16File = EndsWith(source.programPath, "e16");
    const bool encipher = !e16File && s.IsVtFamily() && !(s.gTypeCfg & 0x02);
    const std::string prefix = e16File || encipher ? "E" : "L";
    const std::vector<std::string_view> lines = SplitLines(*source.program);
    std::size_t n = 0;
    auto put = [&](std::string_view line) {
        out.Text(kFileSection, NumberedKey(prefix, n++), std::string(line));
    };
    for (std::size_t i = e16File ? 1 : 0;; ++i) {
        if (i >= lines.size() || IsEndRecord(lines[i])) {
            put(kEndRecord);
            return;
        }
        const std::string_view line = lines[i];
        if (!e16File) {
            // The record types rule as in a program load: whether a damaged line may be used
            // is the load's question, so the lines are taken as they stand.
            const RecordClass kind = ClassifyRecord(line, i + 1, RecordForm::AsItStands);
            if (kind.kind == RecordKind::Refused) throw RecordError(kind.refusal);
            if (kind.kind == RecordKind::Skipped) continue;
        }
        if (!encipher) {
            put(line);
            continue;
        }
        const H16Record record = ParseRecord(line, i + 1);
        if (record.count <= 16) {
            put(EncipherRecordLine(s.CipherKey, line));
            continue;
        }
        // One cipher block holds 16 bytes: a longer record is stored in pieces of at most 16
        // bytes, each a record of its own, as the Writer receives it from a program load.
        for (const RecordPiece& piece :
             RecordPieces(static_cast<std::uint16_t>(record.address), record.type,
                          record.data.data(), record.count)) {
            const EncipheredRecord e =
                EncipherRecord(s.CipherKey, piece.count, piece.data, piece.checksum);
            put(Format(":%02X%04X%02X", piece.count, piece.address, record.type) +
                HexText(e.block.data(), e.block.size()) + Format("%02X", e.trailer));
        }
    }
}

// Reads keys of one section with the profile functions' rules.  A number must be whole: a
// value cut short or holding more than the number, or too wide for its field, is refused with
// its key named.
class Section {
  public:
    Section(const IniDocument& doc, const char* name) : doc_(doc), name_(name) {}

    // A missing key or an empty value gives the fallback.
    std::uint32_t Int(const std::string& key, std::uint32_t fallback,
                      std::uint32_t max = 0xFFFFFFFFu) const {
        const std::optional<std::string> value = doc_.Get(name_, key);
        if (!value || value->empty()) return fallback;
        const std::optional<std::uint32_t> whole = WholeProfileInt(*value);
        if (!whole || *whole > max) throw ProjectError(StoredValueNotWhole(kFileKind, key, *value));
        return *whole;
    }
    std::uint8_t Byte(const std::string& key, std::uint8_t fallback) const {
        return static_cast<std::uint8_t>(Int(key, fallback, 0xFF));
    }
    std::string Text(const std::string& key, std::size_t maxChars = std::string::npos) const {
        return doc_.Get(name_, key).value_or(std::string()).substr(0, maxChars);
    }
    bool Has(const std::string& key) const {
        const std::optional<std::string> value = doc_.Get(name_, key);
        return value && !value->empty();
    }
    // A line of the series that must be there.
    std::string Line(const std::string& key) const {
        std::optional<std::string> value = doc_.Get(name_, key);
        if (!value) throw ProjectError(Format(kLineMissing, key.c_str(), name_));
        return std::move(*value);
    }
    [[noreturn]] void Short(const std::string& key) const {
        throw ProjectError(Format(kLineShort, key.c_str(), name_));
    }
    [[noreturn]] void Refused(const std::string& key, const std::string& value) const {
        throw ProjectError(StoredValueRefused(kFileKind, {key, value}));
    }

  private:
    const IniDocument& doc_;
    const char* name_;
};

// What makes a text no project file at all, or nothing: the load tells it in place of, or
// after, the refusal of a file without IC type.
std::string TextDamage(std::string_view text) {
    if (text.empty()) return "The project file is empty";
    if (text.size() >= 2 && (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF" ||
                             text[0] == '\0' || text[1] == '\0'))
        return "The project file holds UTF-16 text, not the text of a project file";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A carriage return belongs only to a line end; alone it would stay in a value.
        const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if ((c < 0x20 && c != '\t' && !lineEnd) || c == 0x7F)
            return Format(
                "The project file is no text file: it holds the byte 0x%02X at offset %zu", c, i);
    }
    if (text.back() != '\n')
        return "The project file does not end with a line end: its last line may be cut short";
    return {};
}

// The fault of a stored record with the key in place of the line number ("Line 3: ..." becomes
// "L2: ...").
std::string NamedFault(const std::string& key, const std::string& fault) {
    const std::size_t cut = fault.find_first_of(": ", 5);
    return key + (cut == std::string::npos ? ": " + fault : fault.substr(cut));
}

// What is wrong with a stored enciphered record beyond its length: each carries one cipher
// block of 16 bytes in hex digits, so its line has exactly 43 characters.
std::string EncipheredFault(const std::string& key, std::string_view line, std::uint8_t count) {
    if (line.size() != 43)
        return Format("%s: an enciphered record has 43 characters, the line has %zu.", key.c_str(),
                      line.size());
    for (std::size_t i = 1; i < line.size(); ++i)
        if (HexDigit(line[i]) == 255)
            return Format("%s: character %zu is not a hex digit.", key.c_str(), i + 1);
    if (count > 16)
        return Format("%s: the count 0x%02X is more than the 16 bytes of a cipher block.",
                      key.c_str(), count);
    return {};
}

bool IsWholeKey(std::string_view text) {
    if (text.size() != 32) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c) != 255; });
}

// 32 hexadecimal digits, four to a 16-bit value with the high byte first; a shorter text
// leaves zero bytes for the groups it lacks.
Key16 KeyFromText(std::string_view text) {
    Key16 key{};
    for (std::size_t group = 0; group < 8 && 4 * group < text.size(); ++group) {
        std::uint32_t value = 0;
        for (char c : text.substr(4 * group, 4)) {
            const std::uint8_t digit = HexDigit(c);
            if (digit == 255) break;
            value = value * 16 + digit;
        }
        key[2 * group] = static_cast<std::uint8_t>(value >> 8);
        key[2 * group + 1] = static_cast<std::uint8_t>(value);
    }
    return key;
}

}  // namespace

std::string ProjectFileText(const SessionSettings& s, const ProjectSource& source) {
    for (const std::string* text : {&source.device, &source.programPath, &s.BlPasswordText,
                                    &s.OcdPasswordText, &s.gUserDataName})
        CheckOneLine(*text);

    Writer out;
    out.Text(kIcSection, "Device", source.device);
    out.Hex(kIcSection, "CheckSum", s.gH16_Checksum);
    out.Hex(kIcSection, "InfoCheckSum", s.gInfo_Checksum);
    out.Hex(kIcSection, "UserDataCheckSum", s.gUserDataFileChecksum);
    out.Hex(kIcSection, "TavCheckSum",
            s.gH16_Checksum + s.gInfo_Checksum + s.gUserDataFileChecksum);
    out.Text(kIcSection, "Software_Ver", Format("%2x,%2x", 3, 0x37));

    out.Id("CustomerDefinedId", s.CustomerDefinedId, 0xFFFF);
    out.Id("WriterId", s.WriterId, 0xFFFF);
    out.Id("IcQuantity", s.IcQuantity, 0xFFFFFF);

    out.Text(kFileSection, "FileName", source.programPath);
    PutProgramLines(out, s, source);

    out.Small(kConfigSection, "gConfigType", s.gConfigType);
    out.Small(kConfigSection, "gDeviceType", s.gDeviceType);
    out.Small(kConfigSection, "gPinIndex", s.gPinIndex);
    out.Small(kConfigSection, "gRollingEnable", s.gRollingEnable);
    out.Wide(kConfigSection, "gRollingStart", s.gRollingStart);
    out.Wide(kConfigSection, "gRollingStep", s.gRollingStep);
    out.Wide(kConfigSection, "gRollingEnd", s.gRollingEnd);
    out.Small(kConfigSection, "gTypeCfg", s.gTypeCfg);
    for (int i = 0; i < 10; ++i) out.Small(kConfigSection, PinKey('L', i), s.gPinL[i]);
    for (int i = 0; i < 10; ++i) out.Small(kConfigSection, PinKey('R', i), s.gPinR[i]);
    out.Wide(kConfigSection, "gCodeSize", s.gCodeSize);
    out.Wide(kConfigSection, "gHexSize", s.gHexSize);
    out.Wide(kConfigSection, "gRomSize", s.gRomSize);
    out.Small(kConfigSection, "gInfoSize", s.gInfoSize);
    out.Small(kConfigSection, "gPinNum", s.gPinNum);
    out.Hex(kConfigSection, "gH16_Checksum", s.gH16_Checksum);
    out.Hex(kConfigSection, "gInfo_Checksum", s.gInfo_Checksum);
    out.Text(kConfigSection, "gChkProcess",
             Format("%8d", static_cast<std::int32_t>(s.gChkProcess)));
    out.Small(kConfigSection, "gPort0", s.gPort0);
    out.Small(kConfigSection, "gPort1", s.gPort1);
    out.Small(kConfigSection, "gPort2", s.gPort2);
    out.Small(kConfigSection, "gOptionCfg", s.gOptionCfg);
    if (!s.IsVtFamily()) return out.Result();
    out.Text(kConfigSection, "BL Password", s.BlPasswordText);
    out.Text(kConfigSection, "OCD Password", s.OcdPasswordText);

    if (!s.gHaveUserData) return out.Result();
    const std::uint32_t size = s.gUserDataFileSize;
    // A project that leaves out user data it claims to have would program chips without them.
    if (!source.userData || source.userData->size() < size)
        throw ProjectError(Format(texts::kUserDataUnreadable, size));
    out.Small(kUserDataSection, "gHaveUserData", s.gHaveUserData);
    out.Small(kUserDataSection, "gUserDataFileSize", size);
    out.Small(kUserDataSection, "gUserDataAddressStart", s.gUserDataAddressStart);
    out.Small(kUserDataSection, "gUserDataAddressEnd", s.gUserDataAddressEnd);
    out.Text(kUserDataSection, "gUserDataName", s.gUserDataName);
    out.Hex(kUserDataSection, "gUserDataFileChecksum", s.gUserDataFileChecksum);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.userData->data());
    for (std::uint32_t i = 0; i < size / 16; ++i)
        out.Text(kUserDataSection, NumberedKey("L", i), HexText(bytes + 16 * i, 16));
    return out.Result();
}

std::optional<ProjectContent> ReadProjectFile(std::string_view text, SessionSettings& s,
                                              std::string* noTypeReason) {
    const std::string damage = TextDamage(text);
    const IniDocument doc = IniDocument::Parse(text);
    const Section ic(doc, kIcSection);
    const Section file(doc, kFileSection);
    const Section config(doc, kConfigSection);

    const bool typeGiven = config.Has("gDeviceType");
    s.gDeviceType = config.Byte("gDeviceType", 255);
    if (s.gDeviceType == 255) {
        if (noTypeReason) {
            *noTypeReason = !damage.empty() ? damage
                            : typeGiven     ? std::string(
                                                  "The project file names no IC type "
                                                      "(gDeviceType 255)")
                                        : Format(
                                              "The project file has no line gDeviceType in "
                                              "[%s]",
                                              kConfigSection);
            *noTypeReason += '.';
        }
        return std::nullopt;
    }
    if (!damage.empty()) throw ProjectError(damage + " !! \r\nPlease check the project file.");
    if (const ProductRow* otp = product::Row(s.gDeviceType); otp && product::IsOtpName(otp->name))
        throw ProjectError(
            Format("%s\r\nThe project file names %s (gDeviceType %u), which is no "
                   "longer supported.",
                   type_texts::kOtpRefused, otp->name, s.gDeviceType));

    ProjectContent content;
    const std::string device = ic.Text("Device", kDeviceChars);
    content.device = device + " ";
    s.ProductName = content.device;
    const std::string tav = ic.Text("TavCheckSum", kChecksumChars);
    content.checksum = (tav.empty() ? ic.Text("CheckSum", kChecksumChars) : tav) + " ";

    s.gConfigType = config.Byte("gConfigType", 0);
    s.gPinIndex = config.Byte("gPinIndex", 255);
    s.gRollingEnable = config.Byte("gRollingEnable", 0);
    s.gRollingStart = config.Int("gRollingStart", 0);
    s.gRollingStep = config.Int("gRollingStep", 0);
    s.gRollingEnd = config.Int("gRollingEnd", 0);
    s.gTypeCfg = config.Byte("gTypeCfg", 255);
    for (int i = 0; i < 10; ++i) s.gPinL[i] = config.Byte(PinKey('L', i), 255);
    for (int i = 0; i < 10; ++i) s.gPinR[i] = config.Byte(PinKey('R', i), 255);
    s.gCodeSize = config.Int("gCodeSize", 0);
    s.gHexSize = config.Int("gHexSize", 0);
    s.gRomSize = config.Int("gRomSize", 0xFFFF);
    s.gInfoSize = config.Int("gInfoSize", 255);
    s.gPinNum = config.Byte("gPinNum", 255);
    s.gH16_Checksum = config.Int("gH16_Checksum", 0);
    s.gInfo_Checksum = config.Int("gInfo_Checksum", 0);
    s.gChkProcess = config.Int("gChkProcess", 0);
    s.gPort0 = config.Byte("gPort0", 255);
    s.gPort1 = config.Byte("gPort1", 255);
    s.gPort2 = config.Byte("gPort2", 255);
    s.gOptionCfg = config.Byte("gOptionCfg", 255);
    s.BlPasswordText = config.Text("BL Password", kPasswordChars);
    s.OcdPasswordText = config.Text("OCD Password", kPasswordChars);
    s.VtKeyA = KeyFromText(s.BlPasswordText);
    s.VtKeyB = KeyFromText(s.OcdPasswordText);

    // Only what the dialogs could have set is taken: the configuration dialog and its check
    // for the chip, the process boxes, the options dialog and the security dialog.
    if (const std::optional<StoredConfigFault> fault =
            CheckStoredConfig(s, StoredConfigScope::Derived))
        throw ProjectError(StoredValueRefused(kFileKind, *fault));
    const ProductRow& row = *product::Row(s.gDeviceType);
    // The device display begins with the model name; the family follows from it.
    if (device.rfind(row.name, 0) != 0) ic.Refused("Device", device);
    // A program load sets the code size the Writer is told to the chip's code memory.
    if (s.gCodeSize != s.gRomSize) config.Refused("gCodeSize", std::to_string(s.gCodeSize));
    // The six process boxes; "Run Cont" is never stored.
    if (s.gChkProcess > 0x3F) config.Refused("gChkProcess", std::to_string(s.gChkProcess));
    // Buzzer, debounce and RESET floating are the only switches of the options dialog.
    if ((s.gOptionCfg & 0xF8) != 0xF8) config.Refused("gOptionCfg", std::to_string(s.gOptionCfg));
    // No dialog sets the port values: they keep their start value.
    for (const auto& [key, value] : {std::pair{"gPort0", s.gPort0}, std::pair{"gPort1", s.gPort1},
                                     std::pair{"gPort2", s.gPort2}})
        if (value != 255) config.Refused(key, std::to_string(value));
    // A password is 32 hex digits, or empty with its option off; a shorter one would reach
    // the Writer zero-filled.
    const bool vt = product::IsVtName(row.name);
    for (const auto& [key, text, bit] : {std::tuple{"BL Password", &s.BlPasswordText, 3},
                                         std::tuple{"OCD Password", &s.OcdPasswordText, 5}}) {
        const bool on = vt && !(s.gTypeCfg & (1u << bit));
        if (text->empty() ? on : !IsWholeKey(*text)) config.Refused(key, *text);
    }

    const Section user(doc, kUserDataSection);
    s.gHaveUserData = user.Int("gHaveUserData", 0) != 0 ? 1 : 0;
    if (s.gHaveUserData) {
        s.gUserDataFileSize = user.Int("gUserDataFileSize", 0xFFFF);
        s.gUserDataAddressStart = user.Int("gUserDataAddressStart", 0xFFFF);
        s.gUserDataAddressEnd = user.Int("gUserDataAddressEnd", 0xFFFF);
        s.gUserDataName = user.Text("gUserDataName");
        s.gUserDataFileChecksum = user.Int("gUserDataFileChecksum", 0xFFFFFF);
        // The options dialog offers user data for one chip only, with its fixed area of 16
        // pages of 512 bytes, and a file of exactly that size.
        if (s.gDeviceType != kUserDataType) user.Refused("gHaveUserData", "1");
        if (s.gUserDataFileSize != kUserDataSize)
            user.Refused("gUserDataFileSize", std::to_string(s.gUserDataFileSize));
        if (s.gUserDataAddressStart != kUserDataStart)
            user.Refused("gUserDataAddressStart", std::to_string(s.gUserDataAddressStart));
        if (s.gUserDataAddressEnd != kUserDataStart + kUserDataSize - 1)
            user.Refused("gUserDataAddressEnd", std::to_string(s.gUserDataAddressEnd));
        const std::uint32_t lines = s.gUserDataFileSize / 16;
        std::vector<std::string> found;
        for (std::uint32_t i = 0; i < lines; ++i) {
            const std::string key = NumberedKey("L", i);
            found.push_back(user.Line(key));
            if (found.back().size() < kUserDataLineDigits) user.Short(key);
            if (!IsWholeKey(found.back())) user.Refused(key, found.back());
        }
        content.userData.assign(s.gUserDataFileSize, 0xFF);
        for (std::uint32_t i = 0; i < lines; ++i)
            DecodeHex(found[i].data(), 16, content.userData.data() + 16 * i);
        // The checksum the operator compares is that of these very bytes.
        const std::uint16_t crc = Crc16Xmodem(content.userData.data(), content.userData.size());
        if (s.gUserDataFileChecksum != crc)
            user.Refused("gUserDataFileChecksum", Format("0x%.6X", s.gUserDataFileChecksum));
    }

    content.fileName = file.Text("FileName");
    content.enciphered = s.IsVtFamily() && !(s.gTypeCfg & 0x02);
    const std::string prefix = content.enciphered ? "E" : "L";
    const std::uint32_t windowStart = 0x10000 - s.gRomSize;
    bool code = false;
    for (std::size_t i = 0;; ++i) {
        const std::string key = NumberedKey(prefix, i);
        std::string line = file.Line(key);
        if (IsEndRecord(line)) break;
        H16Record record;
        try {
            ParseRecordInto(line, i + 1, content.enciphered, record);
        } catch (const RecordError&) {
            file.Short(key);
        }
        // Each stored record is checked as a program file's record is.
        std::string fault;
        if (content.enciphered) {
            fault = EncipheredFault(key, line, record.count);
        } else {
            const RecordClass kind = ClassifyRecord(line, i + 1);
            if (kind.kind == RecordKind::Refused) throw ProjectError(NamedFault(key, kind.refusal));
            if (!kind.fault.empty()) fault = NamedFault(key, kind.fault);
            if (kind.kind == RecordKind::Skipped) {
                content.programLines.push_back(std::move(line));
                continue;
            }
        }
        if (content.damagedRecord.empty()) content.damagedRecord = fault;
        if (record.count && record.address < 0x10000 && record.address + record.count > windowStart)
            code = true;
        content.programLines.push_back(std::move(line));
    }
    // An empty program would download a blank image and count blank chips as good pieces.
    if (!code) throw ProjectError(kNoCode);
    return content;
}

std::optional<std::string> StoredFileName(std::string_view stored) {
    const std::size_t cut = stored.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? stored : stored.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // What no file system of either platform takes in a name.
    const auto forbidden = [](unsigned char c) {
        return c < 0x20 || c == 0x7F ||
               std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos;
    };
    if (std::any_of(name.begin(), name.end(), [&](char c) { return forbidden(c); }))
        return std::nullopt;
    return std::string(name);
}

}  // namespace tav
