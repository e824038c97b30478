#pragma once
// The product catalogue: every chip type the program can configure, with its packages, sizes,
// the package lists and option boxes of the configuration dialog, and the pin maps of the two
// types whose pins carry a choice of functions.  Fixed data; the type code is the row number
// and is stored in files and sent to the Writer, so the row order never changes.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

inline constexpr std::uint8_t kNoType = 255;
inline constexpr std::uint8_t kNoPackage = 255;
inline constexpr int kProductCount = 34;
inline constexpr char kSelectEntry[] = "Select...";
inline constexpr char kProductListFile[] = "writer.cfg";

struct ProductRow {
    const char* name;
    std::array<const char*, 7> packages;  // slot = gPinIndex; "" where the type has fewer
    std::uint32_t romSize;
    std::uint32_t infoSize;
};

// How the option word and option bits are built for a type (see the option word rules).
enum class OptionRule { None, A, B, C, D, E, F, Vt };

// Option boxes a type shows in the configuration dialog.
enum OptionBox : unsigned {
    kBoxPinMap = 1u << 0,
    kBoxExtLowOsc = 1u << 1,
    kBoxHighDriving = 1u << 2,  // "P80 High Driving" and "P81 High Driving"
    kBoxProtect = 1u << 3,
    kBoxDbgProg = 1u << 4,      // "DBG Prog." (checked on choice)
    kBoxOcdPassword = 1u << 5,  // "OCD Password" and "Disable OCD"
    kBoxIspSio = 1u << 6,       // "ISP_SIO Prog."
    kBoxBlPassword = 1u << 7,   // "BL Password" and "Disable BL"
};

struct PackageEntry {
    const char* name;
    std::uint8_t pins;  // gPinNum
};

// What the configuration dialog shows for one type.
struct TypeDialogData {
    std::vector<PackageEntry> packages;  // in list order, without "Select..."
    bool selectEntry = false;            // the list ends in "Select..."
    const char* preselect = nullptr;     // entry selected by itself on a fresh choice
    const char* addressText = "";        // rolling-code address note; "" none
    bool rollingDisabled = false;        // the Rolling Code box is disabled
    unsigned boxes = 0;                  // OptionBox flags
    bool highDrivingChecked = false;     // both high-driving boxes checked when chosen
    OptionRule rule = OptionRule::None;
};

// A pin row: the functions offered at one package pin.
using PinRow = std::vector<std::string>;
// Rows L1..L10 (0..9) and R1..R10 (10..19); an empty row is not used by the package.
using PinMap = std::array<PinRow, 20>;

namespace product {

// The row of a type code; nothing for 255 and codes above 33.
const ProductRow* Row(std::uint8_t code);
// The code of the first row named exactly so.
std::optional<std::uint8_t> CodeOf(std::string_view name);
// The package slot of a name among the first slotCount slots of the row.
std::optional<std::uint8_t> PackageSlot(std::uint8_t code, std::string_view package,
                                        std::size_t slotCount = 7);
bool IsVtName(std::string_view name);
// One-time programmable rows, no longer supported.
bool IsOtpName(std::string_view name);

// Dialog data of a type; nothing for a type the dialog cannot show.
const TypeDialogData* DialogData(std::uint8_t code);
// The entries of the type's package list, "Select..." included where it has one.
std::vector<std::string> PackageList(std::uint8_t code);
// Pin count of a package of the type's list; nothing when the list does not name it.
std::optional<std::uint8_t> PinCount(std::uint8_t code, std::string_view package);

// The pin map of (type, package): types 0x02 and 0x0C only.  The shared P47/P77 row of
// SP020, DP020 (R10) and SP16N (R8) holds P77/INT4 alone; the dialog adds P47 where allowed.
PinMap PinMapFor(std::uint8_t code, std::string_view package);
inline constexpr char kP47Function[] = "P47/AIN7/KWI7";
inline constexpr char kP77Function[] = "P77/INT4";

// The IC type list of a serial.  The KR list takes the optional models named by the product
// list file (lines of writer.cfg, read from the given text).
std::vector<std::string> KrTypeList(const std::vector<std::string>& productListLines);
std::vector<std::string> VtTypeList();
// The lines of the product list file (CR LF or LF); empty when it cannot be read.
std::vector<std::string> ReadProductListFile(const std::filesystem::path& baseFolder);
// The lines of the product list file's content.
std::vector<std::string> ProductListLines(const std::string& content);

}  // namespace product
}  // namespace tav
