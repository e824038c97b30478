#include "config/stored_config.h"

#include <algorithm>
#include <vector>

#include "app/session_settings.h"
#include "common/cformat.h"
#include "config/product_table.h"
#include "config/type_dialog.h"

namespace tav {

namespace {

constexpr std::uint32_t kRollingLimit = 0xFFFFFFF0u;

StoredConfigFault Fault(const std::string& key, std::uint32_t value) {
    return {key, std::to_string(value)};
}

std::string PinKey(int row) {
    return (row < 10 ? "gPinL" : "gPinR") + std::to_string(row % 10 + 1);
}

// The package the dialog shows for the stored index, or nothing when it would show none.
std::optional<std::string> StoredPackage(const SessionSettings& s, const ProductRow& row,
                                         const TypeDialogData& data) {
    const std::uint8_t code = s.gDeviceType;
    if (!data.selectEntry) {
        // One package, chosen by itself: the dialog stores its slot where the catalogue has
        // one and leaves the index alone where it has none.
        const char* name = data.preselect ? data.preselect : data.packages.front().name;
        const std::optional<std::uint8_t> slot = product::PackageSlot(code, name, 1);
        if (slot && *slot != s.gPinIndex) return std::nullopt;
        return std::string(name);
    }
    std::uint8_t index = s.gPinIndex;
    if (s.gConfigType == 0 && (code == 0x02 || code == 0x07 || code == 0x0A))
        index = OlderPackageIndex(code, index);
    if (index >= row.packages.size()) return std::nullopt;
    const std::string name = row.packages[index];
    // The list names the package, and the dialog maps it back to this very slot.
    if (!product::PinCount(code, name)) return std::nullopt;
    if (product::PackageSlot(code, name, data.packages.size() + 1) != index) return std::nullopt;
    return name;
}

}  // namespace

std::optional<StoredConfigFault> CheckStoredConfig(const SessionSettings& s,
                                                   StoredConfigScope scope) {
    const std::uint8_t code = s.gDeviceType;
    const ProductRow* row = product::Row(code);
    const TypeDialogData* data = product::DialogData(code);
    if (!row || !data || data->rule == OptionRule::None || product::IsOtpName(row->name))
        return Fault("gDeviceType", code);
    const bool vt = product::IsVtName(row->name);
    // A type the IC type lists offer, the optional models of the product list file included.
    const std::vector<std::string> offered =
        vt ? product::VtTypeList() : product::KrTypeList({"KR3142", "60Q", "41Q"});
    if (std::find(offered.begin(), offered.end(), row->name) == offered.end())
        return Fault("gDeviceType", code);
    // Save CFG and Tav Save write the current layout 3.  A CFG file of an older layout is
    // still opened by the dialog, which translates it and asks before the operator confirms;
    // a project is downloaded as it stands, so it must be of the current layout.
    if (s.gConfigType > 3 || (scope == StoredConfigScope::Derived && s.gConfigType != 3))
        return Fault("gConfigType", s.gConfigType);

    const std::optional<std::string> package = StoredPackage(s, *row, *data);
    if (!package) return Fault("gPinIndex", s.gPinIndex);

    // Every pin row holds the index of one of its entries; rows the package does not use
    // keep the 0 a fresh choice stores.  The shared P47/P77 pin is always in gPinR10, as 0
    // (P47) or 1 (P77).
    const PinMap map = product::PinMapFor(code, *package);
    for (int i = 0; i < 19; ++i) {
        const std::uint8_t value = i < 10 ? s.gPinL[i] : s.gPinR[i - 10];
        if (value >= std::max<std::size_t>(map[i].size(), 1)) return Fault(PinKey(i), value);
    }
    if (s.gPinR[9] > 1) return Fault(PinKey(19), s.gPinR[9]);

    if (s.gRollingEnable > 1 || (s.gRollingEnable && (vt || data->rollingDisabled)))
        return Fault("gRollingEnable", s.gRollingEnable);
    if (s.gRollingEnable) {
        if (s.gRollingEnd > kRollingLimit) return Fault("gRollingEnd", s.gRollingEnd);
        if (s.gRollingStart > s.gRollingEnd) return Fault("gRollingStart", s.gRollingStart);
        if (s.gRollingStep > s.gRollingEnd || s.gRollingStep == 0)
            return Fault("gRollingStep", s.gRollingStep);
    }

    // What the check derives when the dialog opens on these values and OK is pressed: the
    // boxes come from the option bits, the bits and the word from the boxes.
    SessionSettings derived;
    derived.gDeviceType = code;
    derived.ProductName = row->name;
    derived.gPinIndex = s.gPinIndex;
    derived.gPinL = s.gPinL;
    derived.gPinR = s.gPinR;
    derived.gPinNum = s.gPinNum;
    derived.gInfo_Checksum = s.gInfo_Checksum;
    derived.gTypeCfg = OpeningTypeCfg(code, s.gConfigType, s.gTypeCfg);
    if (code == 0x02 && s.gPinR[9] == 0 &&
        (s.gPinIndex == 3 || s.gPinIndex == 5 || s.gPinIndex == 6)) {
        derived.P47Loaded = 1;
        derived.P47FreshLoad = 1;
        derived.P47LoadedPackage = s.gPinIndex;
        derived.P47LoadedSum = static_cast<std::uint8_t>(s.gPinR[1] + s.gPinR[2] + s.gPinR[8]);
    }
    const std::uint8_t opened = derived.gTypeCfg;
    OptionBoxStates boxes;
    ForEachBoxFromTypeCfg(code, vt, opened, [&boxes](int box, bool on) {
        if (bool* state = boxes.Box(box)) *state = on;
    });
    DeriveOptionWord(derived, *package, boxes);
    if (derived.gTypeCfg != opened) return Fault("gTypeCfg", s.gTypeCfg);
    if (scope == StoredConfigScope::Choice) return std::nullopt;

    if (s.gRomSize != row->romSize) return Fault("gRomSize", s.gRomSize);
    if (s.gInfoSize != row->infoSize) return Fault("gInfoSize", s.gInfoSize);
    if (s.gPinNum != derived.gPinNum) return Fault("gPinNum", s.gPinNum);
    if (s.gInfo_Checksum != derived.gInfo_Checksum)
        return StoredConfigFault{"gInfo_Checksum", Format("0x%.6X", s.gInfo_Checksum)};
    return std::nullopt;
}

std::string StoredValueRefused(const char* fileKind, const StoredConfigFault& fault) {
    return Format(
        "The %s file holds %s=%s, which the configuration dialog never sets !! \r\nPlease "
        "check the %s file.",
        fileKind, fault.key.c_str(), fault.value.c_str(), fileKind);
}

std::string StoredKeyMissing(const char* fileKind, const std::string& key, const char* section) {
    return Format("The %s file has no line %s in [%s] !! \r\nPlease check the %s file.", fileKind,
                  key.c_str(), section, fileKind);
}

std::string StoredValueNotWhole(const char* fileKind, const std::string& key,
                                const std::string& value) {
    return Format(
        "The value \"%s\" of %s in the %s file is no whole number of its range !! \r\nPlease "
        "check the %s file.",
        value.c_str(), key.c_str(), fileKind, fileKind);
}

}  // namespace tav
