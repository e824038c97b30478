/*
 * Holds the fixed chip catalogue and answers lookups on it. Each row of the type table is found by
 * its code, which is the row index. A separate map keyed by the same codes gives what the
 * configuration dialog shows for each type. The row table gives the package slots stored as
 * gPinIndex, while the dialog map gives the package list, pin counts, option boxes and option
 * rule. The two are consulted independently, so a package's place in the dialog list need not be
 * its slot. Pin maps are built on request from column tables of two types, and the type lists
 * combine fixed names with lines of the product list file.
 */
#include "config/product_table.h"

#include <map>
#include <sstream>

#include "common/file_io.h"

namespace tav::product {

namespace {

// Rows in type-code order; the code is the index.
constexpr std::array<ProductRow, kProductCount> kRows{{
    {"KR5347", {"", "", "", "", "", "", ""}, 4096, 128},
    {"KR5547", {"8 pins", "14 pins", "", "", "", "", ""}, 4096, 128},
    {"KR3547", {"SP016", "SS016", "DP016", "SP020", "SS020", "DP020", "SP16N"}, 8192, 256},
    {"KR5342", {"5 pins", "6 pins", "8 pins", "", "", "", ""}, 4096, 128},
    {"KR5577", {"", "", "", "", "", "", ""}, 16384, 512},
    {"KR3548", {"28 pins", "32 pins", "", "", "", "", ""}, 32768, 128},
    {"KR3540", {"44 pins", "48 pins", "", "", "", "", ""}, 32768, 128},
    {"KR3579", {"SP028", "SS028", "LQ032", "QN032", "", "", ""}, 16384, 256},
    {"KR3570", {"LQ048", "LQ044", "", "", "", "", ""}, 32768, 256},
    {"KR3047", {"", "", "", "", "", "", ""}, 16384, 128},
    {"KR3149", {"SP028", "SS028", "LQ032", "", "", "", ""}, 32768, 128},
    {"KR3140", {"LA044", "LA048", "", "", "", "", ""}, 32768, 128},
    {"KR3577", {"MS010", "", "", "", "", "", ""}, 8192, 256},
    {"KR3597", {"SP016", "DP016", "SP020", "DP020", "SS020", "", ""}, 16384, 256},
    {"KR3527", {"", "", "", "", "", "", ""}, 16384, 256},
    {"KR3142", {"LQ032", "", "", "", "", "", ""}, 32768, 128},
    {"KR3590", {"LQ048", "LQ044", "", "", "", "", ""}, 32768, 256},
    {"KR3143", {"LE064", "", "", "", "", "", ""}, 61440, 0},
    {"60Q", {"", "", "", "", "", "", ""}, 32768, 128},
    {"41Q", {"", "", "", "", "", "", ""}, 32768, 128},
    {"KR3529", {"SP016", "LQ032", "SP020", "SS020", "QN032", "", ""}, 16384, 256},
    {"KR3520", {"LQ048", "", "", "", "", "", ""}, 32768, 256},
    {"KR3120", {"LA044", "", "", "", "", "", ""}, 32768, 128},
    {"PXA51KB37RDFG", {"", "", "", "", "", "", ""}, 61440, 0},
    {"KR3599", {"SOP28", "", "", "", "", "", ""}, 16384, 256},
    {"VT8370", {"LA044", "", "", "", "", "", ""}, 65536, 0},
    {"KR3592", {"LQ032", "", "", "", "", "", ""}, 32768, 128},
    {"VT8372", {"LQ032", "", "", "", "", "", ""}, 65536, 0},
    {"VT8302", {"SP028", "LQ032", "", "", "", "", ""}, 49152, 0},
    {"KR3522", {"LQ032", "", "", "", "", "", ""}, 32768, 128},
    {"VT8370A", {"LA044", "", "", "", "", "", ""}, 65536, 0},
    {"VT8372A", {"LQ032", "", "", "", "", "", ""}, 65536, 0},
    {"VT8378", {"LA044", "", "", "", "", "", ""}, 65536, 0},
    {"KR3500", {"LQ048", "", "", "", "", "", ""}, 32768, 512},
}};

// Notes used as a type's addressText. Each type in the dialog map takes one of these three or an
// empty text.
constexpr char kAddr7E[] = "# Rolling Code Address :\n      0x7E43 ~ 0x7E46";
constexpr char kAddr80[] = "# Rolling Code Address :\n      0x8000 ~ 0x8003";
constexpr char kAddr7A[] = "# Rolling Code Address :\n      0x7A43 ~ 0x7A46";

// Option box sets shared by several types in the dialog map. The OptionBox bits are combined with
// |, so each set is a plain unsigned.
constexpr unsigned kKrOsc = kBoxExtLowOsc | kBoxProtect;
constexpr unsigned kKrDrive = kBoxExtLowOsc | kBoxHighDriving | kBoxProtect;
constexpr unsigned kVtOcd = kBoxDbgProg | kBoxOcdPassword;
constexpr unsigned kVtFull = kBoxIspSio | kBoxDbgProg | kBoxBlPassword | kBoxOcdPassword;

// Built by the lambda on the first call and kept for the program's life; C++11 initialises the
// function-local static once, even when several threads call it first. Within 0 to 33, the codes
// 0x00, 0x01, 0x03, 0x04, 0x09, 0x0E and 0x17 have no entry, so DialogData returns null for them.
const std::map<std::uint8_t, TypeDialogData>& DialogTable() {
    static const std::map<std::uint8_t, TypeDialogData> table = [] {
        std::map<std::uint8_t, TypeDialogData> t;
        using R = OptionRule;
        // Braced values follow TypeDialogData's field order: packages, selectEntry, preselect,
        // addressText, rollingDisabled, boxes, highDrivingChecked, rule. This list's order differs
        // from the row's slot order: SP16N is second here but slot 6 of row 0x02. So PackageSlot,
        // not the list position, gives gPinIndex.
        t[0x02] = {{{"DP016", 16},
                    {"SP16N", 16},
                    {"SP016", 16},
                    {"SS016", 16},
                    {"DP020", 20},
                    {"SP020", 20},
                    {"SS020", 20}},
                   true,
                   nullptr,
                   kAddr7E,
                   false,
                   kBoxPinMap | kKrOsc,
                   false,
                   R::A};
        t[0x05] = {{{"28 pins", 28}, {"32 pins", 32}},
                   true,
                   nullptr,
                   kAddr80,
                   false,
                   kBoxProtect,
                   false,
                   R::E};
        t[0x06] = {{{"44 pins", 44}, {"48 pins", 48}},
                   true,
                   nullptr,
                   kAddr80,
                   false,
                   kBoxProtect,
                   false,
                   R::E};
        t[0x07] = {{{"SP028", 28}, {"SS028", 28}, {"LQ032", 32}, {"QN032", 32}},
                   true,
                   nullptr,
                   kAddr7E,
                   false,
                   kKrDrive,
                   true,
                   R::B};
        t[0x14] = {{{"SP016", 16}, {"SP020", 20}, {"SS020", 20}, {"LQ032", 32}, {"QN032", 32}},
                   true,
                   nullptr,
                   kAddr7E,
                   false,
                   kKrDrive,
                   true,
                   R::B};
        t[0x08] = {
            {{"LQ044", 44}, {"LQ048", 48}}, true, nullptr, kAddr7E, false, kKrDrive, false, R::C};
        // Copying the whole entry makes 0x10 show the same as 0x08. The map owns separate copies,
        // so a later change to one entry leaves the other as it is.
        t[0x10] = t[0x08];
        t[0x15] = {{{"LQ048", 48}}, false, nullptr, kAddr7E, false, kKrDrive, false, R::C};
        t[0x21] = t[0x15];
        // Changed after the copy, so only 0x21 shows the 0x7A43 note while 0x15 keeps the 0x7E43
        // one.
        t[0x21].addressText = kAddr7A;
        t[0x1A] = {{{"LQ032", 32}}, false, nullptr, kAddr7E, false, kKrDrive, false, R::C};
        t[0x0A] = {{{"SP028", 28}, {"SS028", 28}, {"LQ032", 32}},
                   true,
                   nullptr,
                   kAddr80,
                   false,
                   kBoxProtect,
                   false,
                   R::E};
        t[0x0B] = {{{"LA044", 44}, {"LA048", 48}},
                   true,
                   nullptr,
                   kAddr80,
                   false,
                   kBoxProtect,
                   false,
                   R::E};
        t[0x16] = {{{"LA044", 44}}, false, nullptr, kAddr80, false, kBoxProtect, false, R::E};
        t[0x0C] = {{{"MS010", 10}},     false, nullptr, kAddr7E, false,
                   kBoxPinMap | kKrOsc, false, R::A};
        t[0x0D] = {{{"DP016", 16}, {"SP016", 16}, {"DP020", 20}, {"SP020", 20}, {"SS020", 20}},
                   true,
                   nullptr,
                   kAddr7E,
                   false,
                   kKrOsc,
                   false,
                   R::D};
        t[0x18] = {{{"SP028", 28}}, false, nullptr, kAddr7E, false, kKrOsc, false, R::D};
        t[0x0F] = {{{"LQ032", 32}}, false, nullptr, kAddr80, false, kBoxProtect, false, R::E};
        t[0x1D] = t[0x0F];
        t[0x11] = {{{"LE064", 64}}, false, nullptr, "", true, kBoxProtect, false, R::F};
        // For 0x12 and 0x13 the package is named LQFP, a name the row table's slots for these
        // codes do not hold because they are all empty. PackageSlot therefore finds no slot for
        // it.
        t[0x12] = {{{"LQFP", 44}}, false, nullptr, "", false, kBoxProtect, false, R::F};
        t[0x13] = {{{"LQFP", 32}}, false, nullptr, "", false, kBoxProtect, false, R::F};
        t[0x1B] = {{{"LQ032", 32}}, false, nullptr, "", true, kVtOcd, false, R::Vt};
        t[0x1F] = t[0x1B];
        t[0x20] = {{{"LA044", 44}}, false, nullptr, "", true, kVtOcd, false, R::Vt};
        t[0x19] = {{{"LA044", 44}}, false, nullptr, "", true, kVtFull, false, R::Vt};
        t[0x1E] = t[0x19];
        // The only entry with a preselect. On a fresh choice of 0x1C the LQ032 package is selected
        // by itself, and the list still ends in Select....
        t[0x1C] = {{{"SP028", 28}, {"LQ032", 32}}, true, "LQ032", "", true, kVtFull, false, R::Vt};
        return t;
    }();
    return table;
}

// Pin rows of type 0x02, by column of the pin-map table.
struct Kr3547Column {
    std::array<const char*, 10> left;
    std::array<const char*, 10> right;  // "|" separates the entries of a row
};

constexpr char kSharedPin[] = "P77/INT4";  // P47 is added by the dialog where allowed

const Kr3547Column kSp020{{"VSS", "P00/XIN", "P01/XOUT", "P10/RESETB", "P71/TC01/PWM01B", "P90/TX",
                           "P91/RX", "P72/TCA0/PPGA0B", "P80/TC02/PWM02B", "P81/TC03/PWM03B"},
                          {"VDD", "P40/AIN0/KWI0|P75/INT2", "P41/AIN1/KWI1|P76/INT3",
                           "P42/AIN2/KWI2", "P43/AIN3/KWI3/VREF", "P44/AIN4/KWI4", "P45/AIN5/KWI5",
                           "P74/DVOB/AIN8", "P46/AIN6/KWI6|P70/TC00/PWM00B", kSharedPin}};
// Unlike SP020, this column holds P47/AIN7/KWI7|P77/INT4 in full at R9, with P74 at R10. It also
// orders P80, P81 before P72 on the left side.
const Kr3547Column kSs020{
    {"VSS", "P00/XIN", "P01/XOUT", "P10/RESETB", "P71/TC01/PWM01B", "P90/TX", "P91/RX",
     "P80/TC02/PWM02B", "P81/TC03/PWM03B", "P72/TCA0/PPGA0B"},
    {"VDD", "P40/AIN0/KWI0|P75/INT2", "P41/AIN1/KWI1|P76/INT3", "P42/AIN2/KWI2",
     "P43/AIN3/KWI3/VREF", "P44/AIN4/KWI4", "P45/AIN5/KWI5", "P46/AIN6/KWI6|P70/TC00/PWM00B",
     "P47/AIN7/KWI7|P77/INT4", "P74/DVOB/AIN8"}};
// Sixteen-pin column: the last two entries of each side are null, so rows L9, L10, R9 and R10 come
// out empty. SS016 and DP016 use it too.
const Kr3547Column kSp016{{"VSS", "P00/XIN", "P01/XOUT", "P10/RESETB", "P71/TC01/PWM01B", "P90/TX",
                           "P72/TCA0/PPGA0B", "P91/RX", nullptr, nullptr},
                          {"VDD", "P40/AIN0/KWI0|P75/INT2", "P41/AIN1/KWI1|P76/INT3",
                           "P42/AIN2/KWI2", "P43/AIN3/KWI3/VREF", "P44/AIN4/KWI4", "P74/DVOB/AIN8",
                           "P46/AIN6/KWI6|P70/TC00/PWM00B", nullptr, nullptr}};
const Kr3547Column kSp16n{
    {"VSS", "P00/XIN", "P01/XOUT", "P10/RESETB", "P71/TC01/PWM01B", "P90/TX", "P80/TC02/PWM02B",
     "P91/RX", nullptr, nullptr},
    {"VDD", "P40/AIN0/KWI0", "P41/AIN1/KWI1", "P42/AIN2/KWI2", "P43/AIN3/KWI3/VREF",
     "P44/AIN4/KWI4", "P46/AIN6/KWI6", kSharedPin, nullptr, nullptr}};
// Ten pins, five per side. Only type 0x0C with package MS010 gets this map.
const Kr3547Column kMs010{
    {"P72/TCA0/PPGA0B", "P81/TC03/PWM03B", "P91/RX", "P90/TX",
     "P46/AIN6/KWI6|P70/TC00/PWM00B/PPG00B", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"P10/RESETB", "VSS", "VDD", "P40/AIN0/KWI0|P75/INT2", "P41/AIN1/KWI1|P76/INT3", nullptr,
     nullptr, nullptr, nullptr, nullptr}};

// Splits at every '|'. Example: "P40/AIN0/KWI0|P75/INT2" gives two entries, and a text with no bar
// gives one. An empty text gives one empty entry, while null gives an empty row.
PinRow SplitRow(const char* text) {
    PinRow row;
    if (!text) return row;
    std::string_view rest(text);
    while (true) {
        const auto bar = rest.find('|');
        row.emplace_back(rest.substr(0, bar));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return row;
}

// Left entries fill indexes 0 to 9 and right entries 10 to 19, the index layout of PinMap.
PinMap MapOf(const Kr3547Column& column) {
    PinMap map;
    for (int i = 0; i < 10; ++i) {
        map[i] = SplitRow(column.left[i]);
        map[10 + i] = SplitRow(column.right[i]);
    }
    return map;
}

}  // namespace

// Codes 34 to 255 give null, kNoType included.
const ProductRow* Row(std::uint8_t code) {
    return code < kProductCount ? &kRows[code] : nullptr;
}

// Linear search over the rows. The index found is the code itself, and with 34 rows it fits the
// uint8_t cast.
std::optional<std::uint8_t> CodeOf(std::string_view name) {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (name == kRows[i].name) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

std::optional<std::uint8_t> PackageSlot(std::uint8_t code, std::string_view package,
                                        std::size_t slotCount) {
    const ProductRow* row = Row(code);
    if (!row) return std::nullopt;
    // Only the first slotCount slots count. Example: PackageSlot(0x02, "DP020") finds slot 5,
    // while with slotCount 3 the search stops after slot 2 and gives nothing.
    for (std::size_t i = 0; i < row->packages.size() && i < slotCount; ++i)
        if (package == row->packages[i]) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

bool IsVtName(std::string_view name) {
    // substr clamps to a shorter name, so names of one or no characters give false rather than
    // throwing.
    return name.substr(0, 2) == "VT";
}

bool IsOtpName(std::string_view name) {
    // Exact, case-sensitive comparison with the names of rows 0x00, 0x01, 0x03 and 0x04.
    return name == "KR5347" || name == "KR5547" || name == "KR5342" || name == "KR5577";
}

// Points into the static map, so the pointer stays valid for the program's life. Null for codes
// without an entry.
const TypeDialogData* DialogData(std::uint8_t code) {
    const auto& table = DialogTable();
    auto it = table.find(code);
    return it == table.end() ? nullptr : &it->second;
}

// Example: 0x1C gives SP028, LQ032, Select.... A code with no dialog entry gives an empty list.
std::vector<std::string> PackageList(std::uint8_t code) {
    std::vector<std::string> list;
    const TypeDialogData* data = DialogData(code);
    if (!data) return list;
    for (const PackageEntry& p : data->packages) list.emplace_back(p.name);
    if (data->selectEntry) list.emplace_back(kSelectEntry);
    return list;
}

// The first entry with that exact name wins. The result is the dialog's pin count, not a slot:
// 0x07 with SS028 gives 28.
std::optional<std::uint8_t> PinCount(std::uint8_t code, std::string_view package) {
    const TypeDialogData* data = DialogData(code);
    if (!data) return std::nullopt;
    for (const PackageEntry& p : data->packages)
        if (package == p.name) return p.pins;
    return std::nullopt;
}

// Types other than 0x02 and 0x0C, and packages not named here, get a map of twenty empty rows.
// DP020 shares the SP020 map, and SS016 and DP016 share the SP016 one.
PinMap PinMapFor(std::uint8_t code, std::string_view package) {
    if (code == 0x0C && package == "MS010") return MapOf(kMs010);
    if (code != 0x02) return {};
    if (package == "SP020" || package == "DP020") return MapOf(kSp020);
    if (package == "SS020") return MapOf(kSs020);
    if (package == "SP016" || package == "SS016" || package == "DP016") return MapOf(kSp016);
    if (package == "SP16N") return MapOf(kSp16n);
    return {};
}

// The fixed part comes first in this order. Optional entries follow in the order they are
// appended, and Select... ends the list in every case.
std::vector<std::string> KrTypeList(const std::vector<std::string>& productListLines) {
    std::vector<std::string> list{"KR3547", "KR3540", "KR3548", "KR3577", "KR3579",
                                  "KR3570", "KR3597", "KR3599", "KR3592", "KR3590",
                                  "KR3529", "KR3522", "KR3520", "KR3149"};
    // A line naming any one of the three checked models adds the same two entries once. The break
    // keeps a second matching line from adding them again. The third model checked is not added
    // itself.
    for (const std::string& line : productListLines) {
        if (line == "KR3142" || line == "KR3140" || line == "KR3143") {
            list.emplace_back("KR3142");
            list.emplace_back("KR3143");
            break;
        }
    }
    list.emplace_back("KR3120");
    // Each matching line is appended as written, in file order, so a name listed twice in the file
    // appears twice.
    for (const std::string& line : productListLines)
        if (line == "60Q" || line == "41Q") list.push_back(line);
    list.emplace_back(kSelectEntry);
    return list;
}

std::vector<std::string> VtTypeList() {
    return {"VT8372", "VT8372A", "VT8370", "VT8370A", "VT8302", "VT8378", kSelectEntry};
}

std::vector<std::string> ReadProductListFile(const std::filesystem::path& baseFolder) {
    std::string content;
    // A missing file, or a path that is not a regular file, gives an empty list. The KR list then
    // holds only its fixed entries.
    if (!ReadRegularFile(baseFolder / kProductListFile, content)) return {};
    return ProductListLines(content);
}

// getline splits at LF and one trailing CR is dropped, so CR LF and LF files give the same lines.
// Empty lines are kept and spaces are not trimmed, so a name followed by a space matches nothing
// in KrTypeList. A final LF adds no empty line.
std::vector<std::string> ProductListLines(const std::string& content) {
    std::vector<std::string> lines;
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tav::product
