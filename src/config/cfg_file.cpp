// CFG files: one chip configuration in an INI file, written by Save CFG and read by Load CFG
// of the configuration dialog.
#include "config/cfg_file.h"

#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "common/file_io.h"
#include "common/ini_file.h"
#include "config/product_table.h"
#include "config/stored_config.h"
#include "config/type_dialog.h"

namespace tav {

namespace {

constexpr char kTypeSection[] = "IC TYPE";
constexpr char kConfigSection[] = "Config";
constexpr char kCannotWrite[] = "Can not write the CFG file !!";
constexpr char kFileKind[] = "CFG";

FileDialogRequest CfgDialog(bool open) {
    FileDialogRequest request;
    request.open = open;
    request.filter = type_texts::kCfgFilter;
    request.defaultExtension = "cfg";
    request.initialName = "*.cfg";
    request.mustExist = open;
    request.overwritePrompt = !open;
    return request;
}

std::string PinKey(bool left, int index) {
    return std::string(left ? "gPinL" : "gPinR") + std::to_string(index + 1);
}

}  // namespace

CfgValues ParseCfg(std::string_view text) {
    const IniDocument doc = IniDocument::Parse(text);
    CfgValues v;
    // Each key is read with the integer functions' rule; the first one that is missing, or
    // is no whole number of its field's width, is named in the fault.
    const auto get = [&doc, &v](const std::string& key, std::uint32_t fallback, std::uint32_t max) {
        const std::optional<std::string> value = doc.Get(kConfigSection, key);
        if (!value) {
            if (v.fault.empty()) v.fault = StoredKeyMissing(kFileKind, key, kConfigSection);
            return fallback;
        }
        const std::optional<std::uint32_t> whole = WholeProfileInt(*value);
        if ((!whole || *whole > max) && v.fault.empty())
            v.fault = StoredValueNotWhole(kFileKind, key, *value);
        return ProfileIntFromText(*value);
    };
    const auto get8 = [&get](const std::string& key, std::uint8_t fallback) {
        return static_cast<std::uint8_t>(get(key, fallback, 0xFF));
    };
    const auto get32 = [&get](const std::string& key, std::uint32_t fallback) {
        return get(key, fallback, 0xFFFFFFFFu);
    };
    v.gConfigType = get8("gConfigType", v.gConfigType);
    v.gDeviceType = get8("gDeviceType", v.gDeviceType);
    if (v.gDeviceType == kNoType) return v;
    v.gPinIndex = get8("gPinIndex", v.gPinIndex);
    v.gRollingEnable = get8("gRollingEnable", v.gRollingEnable);
    v.gRollingStart = get32("gRollingStart", v.gRollingStart);
    v.gRollingStep = get32("gRollingStep", v.gRollingStep);
    v.gRollingEnd = get32("gRollingEnd", v.gRollingEnd);
    v.gTypeCfg = get8("gTypeCfg", v.gTypeCfg);
    for (int i = 0; i < 10; ++i) v.gPinL[i] = get8(PinKey(true, i), v.gPinL[i]);
    for (int i = 0; i < 10; ++i) v.gPinR[i] = get8(PinKey(false, i), v.gPinR[i]);
    return v;
}

void CType::OnSaveCfg() {
    cfgWritten_ = false;
    Operator& op = main_.Op();
    if (P47AssignmentChanged(s_) && s_.gPinR[9] == 0) {
        op.ShowMessage(type_texts::kP47NotSupported, {}, MessageKind::Warning);
        return;
    }
    const std::optional<std::string> path = op.ChooseFile(CfgDialog(false));
    if (!path) return;
    cfgPath_ = *path;

    // Brings the derived values up to date; its refusals are shown, the file is written anyway.
    s_.SilentTypeCheck = 1;
    RunCheck();

    IniDocument doc;
    doc.Set(kTypeSection, "Name", ListText(type_ids::kIcType));
    doc.Set(kTypeSection, "Software_Ver", Format("%2x,%2x", 3, 0x37));
    s_.gConfigType = 3;
    const auto put8 = [&doc](const char* key, unsigned value) {
        doc.Set(kConfigSection, key, Format("%4d", value));
    };
    const auto put32 = [&doc](const char* key, std::uint32_t value) {
        // Signed, as the file has always held them; reading keeps the 32-bit pattern.
        doc.Set(kConfigSection, key, Format("%6d", static_cast<std::int32_t>(value)));
    };
    put8("gConfigType", s_.gConfigType);
    put8("gDeviceType", s_.gDeviceType);
    put8("gPinIndex", s_.gPinIndex);
    put8("gRollingEnable", s_.gRollingEnable);
    put32("gRollingStart", s_.gRollingStart);
    put32("gRollingStep", s_.gRollingStep);
    put32("gRollingEnd", s_.gRollingEnd);
    put8("gTypeCfg", s_.gTypeCfg);
    for (int i = 0; i < 10; ++i) put8(PinKey(true, i).c_str(), s_.gPinL[i]);
    for (int i = 0; i < 10; ++i) put8(PinKey(false, i).c_str(), s_.gPinR[i]);
    if (!doc.Save(*path)) {
        op.ShowMessage(kCannotWrite, {}, MessageKind::Warning);
        return;
    }
    cfgWritten_ = true;
    NotifyChanged();
}

void CType::OnLoadCfg() {
    cfgLoaded_ = false;
    Operator& op = main_.Op();
    const std::optional<std::string> path = op.ChooseFile(CfgDialog(true));
    if (!path) return;
    // Only a regular file is read: a folder or a FIFO chosen in the dialog is refused before
    // anything changes.
    std::string content;
    if (!ReadRegularFile(*path, content)) {
        op.ShowMessage(texts::kFileNotExit, {}, MessageKind::Warning);
        return;
    }
    cfgPath_ = *path;

    const CfgValues v = ParseCfg(content);
    // A one-time programmable type is refused once its values are read, as it always was.
    const ProductRow* named = product::Row(v.gDeviceType);
    const bool otp = named && product::IsOtpName(named->name);
    // Any other file is checked whole on a copy before a value is taken: a key missing, cut
    // short or outside what the dialog allows changes nothing.
    SessionSettings next = s_;
    next.gConfigType = v.gConfigType;
    next.gDeviceType = v.gDeviceType;
    if (!otp && !v.fault.empty()) {
        op.ShowMessage(v.fault, {}, MessageKind::Warning);
        return;
    }
    if (next.gDeviceType != kNoType) {
        next.gPinIndex = v.gPinIndex;
        next.gRollingEnable = v.gRollingEnable;
        next.gRollingStart = v.gRollingStart;
        next.gRollingStep = v.gRollingStep;
        next.gRollingEnd = v.gRollingEnd;
        next.gTypeCfg = v.gTypeCfg;
        next.gPinL = v.gPinL;
        next.gPinR = v.gPinR;
        if (named) next.ProductName = named->name;
        if (!otp) {
            if (const std::optional<StoredConfigFault> fault =
                    CheckStoredConfig(next, StoredConfigScope::Choice)) {
                op.ShowMessage(StoredValueRefused(kFileKind, *fault), {}, MessageKind::Warning);
                return;
            }
        }
    }
    s_ = std::move(next);
    s_.P47Loaded = 0;
    s_.P77Chosen = 0;
    s_.P47FreshLoad = 0;
    if (s_.gDeviceType == 0x02 && s_.gPinR[9] == 0 &&
        (s_.gPinIndex == 3 || s_.gPinIndex == 5 || s_.gPinIndex == 6)) {
        s_.P47Loaded = 1;
        s_.P47FreshLoad = 1;
        s_.P47LoadedPackage = s_.gPinIndex;
        s_.P47LoadedSum = static_cast<std::uint8_t>(s_.gPinR[8] + s_.gPinR[2] + s_.gPinR[1]);
    }
    if (product::IsOtpName(s_.ProductName)) {
        op.ShowMessage(type_texts::kOtpRefused, {}, MessageKind::Warning);
        return;
    }
    if (s_.gRollingEnable == 1)
        op.ShowMessage(texts::kProjectRollingAlarm, {}, MessageKind::Warning);
    s_.TypeDialogMark = 0xEE;
    Open();
    cfgLoaded_ = true;
}

}  // namespace tav
