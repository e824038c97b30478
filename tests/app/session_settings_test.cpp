/*
 * Checks the start values of SessionSettings and two derived queries, IsVtFamily and
 * TotalChecksum. The start-value table widens every field to 64 bits so that one loop compares
 * them all and names the field that differs; arrays, keys and strings are checked separately after
 * it.
 */
#include "app/session_settings.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(SessionSettings, StartValues) {
    const SessionSettings s;
    const struct {
        const char* name;
        // 64 bits hold every field's type; the signed or wider fields are cast explicitly.
        std::uint64_t actual;
        std::uint64_t start;
    } fields[] = {
        {"gConfigType", s.gConfigType, 3},
        {"gDeviceType", s.gDeviceType, 255},
        {"gPinIndex", s.gPinIndex, 255},
        {"gPinNum", s.gPinNum, 255},
        {"gTypeCfg", s.gTypeCfg, 0xFF},
        {"gRomSize", s.gRomSize, 0xFFFF},
        {"gInfoSize", s.gInfoSize, 0xFF},
        {"gCodeSize", s.gCodeSize, 0},
        {"gHexSize", s.gHexSize, 0xFFFF},
        {"gRollingEnable", s.gRollingEnable, 0},
        {"gRollingStart", s.gRollingStart, 1},
        {"gRollingStep", s.gRollingStep, 1},
        {"gRollingEnd", s.gRollingEnd, 10000},
        {"gPort0", s.gPort0, 255},
        {"gPort1", s.gPort1, 255},
        {"gPort2", s.gPort2, 255},
        {"gChkProcess", s.gChkProcess, 0},
        {"gH16_Checksum", s.gH16_Checksum, 0},
        {"gInfo_Checksum", s.gInfo_Checksum, 0},
        {"TypeDialogMark", s.TypeDialogMark, 0xFF},
        {"CustomerDefinedId", static_cast<std::uint64_t>(s.CustomerDefinedId), 0},
        {"WriterId", static_cast<std::uint64_t>(s.WriterId), 0},
        {"IcQuantity", static_cast<std::uint64_t>(s.IcQuantity), 0},
        {"PnsaValue", s.PnsaValue, 0xFEFF},
        {"PcsaValue", s.PcsaValue, 0xFEF7},
        {"KeyLengthBytes", s.KeyLengthBytes, 16},
        {"PasswordTextLength", s.PasswordTextLength, 14},
        {"PasswordFromDialog", s.PasswordFromDialog, 0},
        {"ParamBlockLength", s.ParamBlockLength, 0},
        {"gHaveUserData", s.gHaveUserData, 0},
        {"OnlyProgramUserData", s.OnlyProgramUserData, 0},
        {"gUserDataFileSize", s.gUserDataFileSize, 0},
        {"gUserDataAddressStart", s.gUserDataAddressStart, 0},
        {"gUserDataAddressEnd", s.gUserDataAddressEnd, 0},
        {"gUserDataFileChecksum", s.gUserDataFileChecksum, 0},
        {"UserDataPagesEcho", s.UserDataPagesEcho, 0},
        {"gOptionCfg", s.gOptionCfg, 0xFF},
        {"PowerOnDelay", static_cast<std::uint64_t>(s.PowerOnDelay), 0},
        {"CheckForUpdates", s.CheckForUpdates, 0},
        {"StepState", s.StepState, 0},
        {"ProjectLoaded", s.ProjectLoaded, 0},
        {"WriterReady", s.WriterReady, 0},
        {"FlashStatus", s.FlashStatus, 0},
        {"ProtectionState", s.ProtectionState, 0},
        {"WriterChecksum", s.WriterChecksum, 0},
        {"ReadBackActive", s.ReadBackActive, 0},
        {"ReadDone", s.ReadDone, 0},
        {"DownloadedProcess", s.DownloadedProcess, 0},
        {"SingleProcess", s.SingleProcess, 0},
        {"DeviceMissing", s.DeviceMissing, 0},
        {"PassCount", static_cast<std::uint64_t>(s.PassCount), 0},
        {"FailCount", static_cast<std::uint64_t>(s.FailCount), 0},
        {"WriterModel", s.WriterModel, 1},
        {"LastCommandOk", s.LastCommandOk, 0},
        {"SegmentTableLength", s.SegmentTableLength, 0},
        {"UserSegmentTableLength", s.UserSegmentTableLength, 0},
        {"ImageCrc", s.ImageCrc, 0},
    };
    for (const auto& f : fields) EXPECT_EQ(f.actual, f.start) << f.name;
    // Both pin arrays hold ten entries each, all 255 at start; the failure text numbers them from
    // 1.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(s.gPinL[i], 255) << "gPinL" << i + 1;
        EXPECT_EQ(s.gPinR[i], 255) << "gPinR" << i + 1;
    }
    // Each key must equal a default-constructed Key16.
    EXPECT_EQ(s.CipherKey, Key16{});
    EXPECT_EQ(s.VtKeyA, Key16{});
    EXPECT_EQ(s.VtKeyB, Key16{});
    EXPECT_EQ(s.AppKey, Key16{});
    EXPECT_TRUE(s.ProductName.empty());
    EXPECT_TRUE(s.ImageBuffer.empty());
    EXPECT_TRUE(s.LogFilePath.empty());
}

// "VT6801 " with its trailing space counts as the VT family, "KR3579" does not.
TEST(SessionSettings, FamilyAndTotalChecksum) {
    SessionSettings s;
    s.ProductName = "VT6801 ";
    EXPECT_TRUE(s.IsVtFamily());
    s.ProductName = "KR3579";
    EXPECT_FALSE(s.IsVtFamily());

    // 0xFFFFFFFF + 2 wraps to 1 in 32 bits; the user data checksum 0x100 is left out at first.
    s.gH16_Checksum = 0xFFFFFFFF;
    s.gInfo_Checksum = 2;
    s.gUserDataFileChecksum = 0x100;
    EXPECT_EQ(s.TotalChecksum(), 1u);  // 32-bit sum
    // Type 28 alone does not add user data while gHaveUserData is 0.
    s.gDeviceType = 28;
    EXPECT_EQ(s.TotalChecksum(), 1u);  // user data only counts when present
    // With the flag set, type 28 gives 1 + 0x100 = 0x101.
    s.gHaveUserData = 1;
    EXPECT_EQ(s.TotalChecksum(), 0x101u);
    // With the flag still set, type 27 drops the user data checksum again.
    s.gDeviceType = 27;
    EXPECT_EQ(s.TotalChecksum(), 1u);
}

}  // namespace
}  // namespace tav
