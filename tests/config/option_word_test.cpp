/*
 * Checks DeriveOptionWord and the product catalogue against fixed expectations. Each option test
 * builds a SessionSettings with a device type, zeroed pin fields and a set of option boxes. It
 * then runs DeriveOptionWord with a package name and compares what it wrote back: the pin count,
 * the option word (gInfo_Checksum) and the type configuration (gTypeCfg). The catalogue tests walk
 * every product code through product::Row, CodeOf, DialogData and PackageSlot. They also check the
 * KR type list built from product-list file lines, and read the pin maps of packages whose pins
 * share a row.
 */
#include <gtest/gtest.h>

#include "app/session_settings.h"
#include "config/product_table.h"
#include "config/type_dialog.h"

namespace tav {
namespace {

// One expected result per row: type is the device code, word the expected gInfo_Checksum and
// typeCfg the expected gTypeCfg for the ticked boxes.
struct OptionCase {
    std::uint8_t type;
    const char* package;
    OptionBoxStates boxes;
    std::uint8_t pinNum;
    std::uint32_t word;
    std::uint8_t typeCfg;
};

// Sets each listed bool member of a default-constructed OptionBoxStates to true, so
// Boxes({&B::protect}) ticks Protect alone, while {} in the table leaves the default states.
OptionBoxStates Boxes(std::initializer_list<bool OptionBoxStates::*> on) {
    OptionBoxStates b;
    for (auto member : on) b.*member = true;
    return b;
}

using B = OptionBoxStates;

// One or more packages of every row of the option-word table, pins all at their first entry.
const OptionCase kCases[] = {
    {0x02, "SS020", Boxes({&B::protect}), 20, 0x6F, 0xF7},
    {0x02, "SP016", {}, 16, 0xDF, 0xFF},
    {0x02, "DP016", Boxes({&B::extLowOsc, &B::mhz16, &B::protect}), 16, 0x11F, 0x97},
    {0x02, "SP16N", {}, 16, 0xF7, 0xFF},
    {0x02, "DP020", Boxes({&B::extLowOsc}), 20, 0x37 + 0x80, 0xDF},
    {0x0C, "MS010", {}, 10, 0x2F + 0xC0, 0xFF},
    {0x07, "LQ032", {}, 32, 0xF9, 0xFF},
    {0x07, "SP028", Boxes({&B::extLowOsc, &B::protect, &B::p80, &B::p81}), 28, 0x80, 0x17},
    {0x14, "SP016", {}, 16, 0xF9, 0xFF},
    {0x14, "SS020", Boxes({&B::p80, &B::p81}), 20, 0xC9, 0x3F},
    {0x08, "LQ044", {}, 44, 0xFE, 0xFF},
    {0x08, "LQ048", Boxes({&B::protect}), 48, 0xFC, 0xF7},
    {0x10, "LQ048", Boxes({&B::extLowOsc, &B::protect, &B::p80, &B::p81}), 48, 0x8D, 0x17},
    {0x1A, "LQ032", {}, 32, 0xFF, 0xFF},
    {0x15, "LQ048", {}, 48, 0xF7, 0xFF},
    {0x21, "LQ048", Boxes({&B::protect}), 48, 0xF5, 0xF7},
    {0x0D, "DP020", Boxes({&B::extLowOsc, &B::protect}), 20, 0x3E, 0xD7},
    {0x0D, "SP016", {}, 16, 0x7F, 0xFF},
    {0x18, "SP028", {}, 28, 0xFF, 0xFF},
    {0x05, "32 pins", Boxes({&B::protect}), 32, 0x100, 0xF7},
    {0x0A, "SS028", {}, 28, 0, 0xFF},
    {0x0F, "LQ032", Boxes({&B::protect}), 32, 0x100, 0xF7},
    {0x1D, "LQ032", {}, 32, 0, 0xFF},
    {0x06, "44 pins", Boxes({&B::protect}), 44, 0x120, 0xF7},
    {0x0B, "LA048", {}, 48, 0x20, 0xFF},
    {0x16, "LA044", Boxes({&B::protect}), 44, 0x120, 0xF7},
    {0x11, "LE064", Boxes({&B::protect}), 64, 0, 0xF7},
    {0x12, "LQFP", {}, 44, 0, 0xFF},
    {0x13, "LQFP", Boxes({&B::protect}), 32, 0, 0xF7},
    {0x1B, "LQ032", Boxes({&B::ocdPassword, &B::dbgProg}), 32, 0, 0x5F},
    {0x1F, "LQ032", {}, 32, 0, 0xFF},
    {0x20, "LA044", Boxes({&B::e16Key}), 44, 0, 0xFE},
    {0x19, "LA044",
     Boxes({&B::e16Key, &B::e16Prog, &B::appKey, &B::blPassword, &B::disableBl, &B::ocdPassword,
            &B::disableOcd, &B::dbgProg}),
     44, 0, 0x00},
    {0x1E, "LA044", Boxes({&B::blPassword, &B::disableBl}), 44, 0, 0xE7},
    {0x1C, "SP028", {}, 28, 0, 0xFF},
    {0x1C, "LQ032", Boxes({&B::appKey}), 32, 0, 0xFB},
};

TEST(OptionWord, EveryRowOfTheTable) {
    for (const OptionCase& c : kCases) {
        SessionSettings s;
        s.gDeviceType = c.type;
        // ProductName comes from the catalogue row so the trace can name the product. Zeroing both
        // pin arrays puts every multi-function pin at its first entry.
        s.ProductName = product::Row(c.type)->name;
        s.gPinL.fill(0);
        s.gPinR.fill(0);
        DeriveOptionWord(s, c.package, c.boxes);
        // Although it is placed after the call, the trace still labels any failure of the three
        // checks below.
        SCOPED_TRACE(std::string(s.ProductName) + " " + c.package);
        EXPECT_EQ(s.gPinNum, c.pinNum);
        // For type 0x02 the rows show that a clear Protect box adds 0x80 and a clear ext low OSC
        // box adds 0x40. DP020 with only ext low OSC gives 0x37 + 0x80, and SS020 with only
        // Protect gives 0x2F + 0x40 = 0x6F.
        EXPECT_EQ(s.gInfo_Checksum, c.word);
        // Ticked boxes clear bits of gTypeCfg, starting from 0xFF: Protect clears 0x08 (0xF7), ext
        // low OSC 0x20 and the two high-driving boxes 0xC0. All four together give 0xFF − 0x20 −
        // 0x08 − 0xC0 = 0x17.
        EXPECT_EQ(s.gTypeCfg, c.typeCfg);
    }
}

TEST(OptionWord, PinChoicesOfTheMultiFunctionPackages) {
    struct PinCase {
        std::uint8_t type;
        const char* package;
        int pinField;  // 0..9 left, 10..19 right; set to 1
        std::uint32_t word;
    };
    // Base words only: ext low OSC on and Protect on add nothing.
    const PinCase cases[] = {
        {0x02, "SS020", 11, 0x2E}, {0x02, "SS020", 12, 0x2D}, {0x02, "SS020", 17, 0x2B},
        {0x02, "SS020", 18, 0x27}, {0x02, "SP016", 17, 0x1B}, {0x02, "SP020", 18, 0x33},
        {0x0C, "MS010", 4, 0x2B},  {0x0C, "MS010", 14, 0x2D}, {0x0C, "MS010", 13, 0x2E},
    };
    // Each case moves one pin field to its second entry. With ext low OSC and Protect ticked, the
    // word is the package's base less one bit. For SS020 the base 0x2F becomes 0x2E, 0x2D, 0x2B or
    // 0x27 for right fields 1, 2, 7 and 8.
    for (const PinCase& c : cases) {
        SessionSettings s;
        s.gDeviceType = c.type;
        s.gPinL.fill(0);
        s.gPinR.fill(0);
        (c.pinField < 10 ? s.gPinL[c.pinField] : s.gPinR[c.pinField - 10]) = 1;
        DeriveOptionWord(s, c.package, Boxes({&B::extLowOsc, &B::protect}));
        EXPECT_EQ(s.gInfo_Checksum, c.word) << c.package << " field " << c.pinField;
    }
}

TEST(OptionWord, SharedPinIsNormalised) {
    struct P47Case {
        bool loaded, fresh, p77Chosen;
        std::uint8_t r10;
        std::uint8_t r10After;
        bool loadedAfter;
        std::uint32_t word;  // SP020, ext low OSC and Protect on
    };
    // r10 is gPinR[9], the shared row. Only a fresh load without P77 chosen keeps the stored 0
    // (P47), which gives 0x37 + 8 = 0x3F. Every other case leaves the row at 1 (P77) and the word
    // at 0x37.
    const P47Case cases[] = {
        {false, false, false, 0, 1, false, 0x37},  // nothing loaded: always P77
        {true, true, false, 0, 0, true, 0x3F},     // loaded P47 kept
        {true, true, true, 0, 1, true, 0x37},      // switched to P77 by the operator
        {true, false, false, 1, 1, false, 0x37},   // P77 confirmed: the loaded state ends
        {true, true, false, 1, 1, true, 0x37},     // still the fresh load
        {true, true, false, 7, 1, true, 0x37},     // anything else is P77
    };
    for (const P47Case& c : cases) {
        SessionSettings s;
        s.gDeviceType = 0x02;
        s.gPinL.fill(0);
        s.gPinR.fill(0);
        s.P47Loaded = c.loaded;
        s.P47FreshLoad = c.fresh;
        s.P77Chosen = c.p77Chosen;
        s.gPinR[9] = c.r10;
        DeriveOptionWord(s, "SP020", Boxes({&B::extLowOsc, &B::protect}));
        EXPECT_EQ(s.gPinR[9], c.r10After);
        // P47Loaded is cleared only when the load is no longer fresh, as in the fourth case. A
        // fresh load keeps it even when the row is moved to P77.
        EXPECT_EQ(s.P47Loaded != 0, c.loadedAfter);
        EXPECT_EQ(s.gInfo_Checksum, c.word);
    }
}

// "Select..." names no package, so gPinNum keeps the 20 set here. The word 0x2F gains the 0x40 of
// the clear ext low OSC box and becomes 0x6F.
TEST(OptionWord, UnknownPackageKeepsPinCountAndOnlyAdjustsTheLastWord) {
    SessionSettings s;
    s.gDeviceType = 0x02;
    s.gPinNum = 20;
    s.gInfo_Checksum = 0x2F;
    DeriveOptionWord(s, "Select...", Boxes({&B::protect}));
    EXPECT_EQ(s.gPinNum, 20);
    EXPECT_EQ(s.gInfo_Checksum, 0x6Fu);
}

TEST(Catalogue, RowsAreConsistent) {
    for (int code = 0; code < kProductCount; ++code) {
        const ProductRow* row = product::Row(static_cast<std::uint8_t>(code));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(product::CodeOf(row->name), code);
        // Every package of a dialog list maps back to a slot of the row, except the three
        // types whose list names no slot.
        const TypeDialogData* data = product::DialogData(static_cast<std::uint8_t>(code));
        // Codes 0x18, 0x12 and 0x13 are skipped because their dialog lists name no slot. For 0x18,
        // PinCount still finds 28 pins for SP028 while PackageSlot finds no slot.
        if (!data || code == 0x18 || code == 0x12 || code == 0x13) continue;
        for (const PackageEntry& p : data->packages)
            EXPECT_TRUE(product::PackageSlot(static_cast<std::uint8_t>(code), p.name))
                << row->name << p.name;
    }
    // Codes past the table, such as 34 and 255, give no row.
    EXPECT_EQ(product::Row(255), nullptr);
    EXPECT_EQ(product::Row(34), nullptr);
    EXPECT_EQ(product::PinCount(0x18, "SP028"), 28);
    EXPECT_FALSE(product::PackageSlot(0x18, "SP028"));
}

TEST(Catalogue, ProductListFileExtendsTheKrList) {
    // tail takes the list by value and returns its last n entries, so the checks look only at the
    // end, where models listed in the file are placed before "Select...".
    const auto tail = [](std::vector<std::string> list, std::size_t n) {
        return std::vector<std::string>(list.end() - static_cast<long>(n), list.end());
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(tail(product::KrTypeList({}), 3), (V{"KR3149", "KR3120", "Select..."}));
    EXPECT_EQ(tail(product::KrTypeList({"KR3140", "KR3143", "CheckForUpdates = 1"}), 4),
              (V{"KR3142", "KR3143", "KR3120", "Select..."}));
    EXPECT_EQ(tail(product::KrTypeList({"41Q", "60Q", "KR3142 "}), 4),
              (V{"KR3120", "41Q", "60Q", "Select..."}));
    // With no file lines the list has 16 entries. The type dialog shows the same count when the
    // file has only just been created.
    EXPECT_EQ(product::KrTypeList({}).size(), 16u);
    EXPECT_EQ(product::VtTypeList().front(), "VT8372");
}

TEST(Catalogue, PinMapsOfTheSharedPin) {
    // SP020's entry 19 offers P77 alone and entry 18 offers two functions. SP16N, a 16-pin
    // package, has no functions at entry 18.
    const PinMap sp020 = product::PinMapFor(0x02, "SP020");
    EXPECT_EQ(sp020[19], PinRow{"P77/INT4"});
    EXPECT_EQ(sp020[18], (PinRow{"P46/AIN6/KWI6", "P70/TC00/PWM00B"}));
    const PinMap sp16n = product::PinMapFor(0x02, "SP16N");
    EXPECT_EQ(sp16n[17], PinRow{"P77/INT4"});
    EXPECT_TRUE(sp16n[18].empty());
    EXPECT_EQ(product::PinMapFor(0x0C, "MS010")[14], (PinRow{"P41/AIN1/KWI1", "P76/INT3"}));
    EXPECT_TRUE(product::PinMapFor(0x07, "LQ032")[0].empty());
}

}  // namespace
}  // namespace tav
