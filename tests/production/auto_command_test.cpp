/*
 * Checks the ten-byte AUTO request built from the session settings: 0xFB, the device type, then
 * ROM size, info size, process mask and expected checksum, each cut to 16 bits and sent high byte
 * first. The expected checksum follows the user-data flags, and the reply timeout the power-on
 * delay.
 */
#include "production/auto_command.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(AutoCommand, FieldsAreSentHighByteFirst) {
    SessionSettings s;
    s.gDeviceType = 2;
    s.gRomSize = 0x12000;  // only the low 16 bits travel
    s.gInfoSize = 0x0180;
    s.gChkProcess = 0x1003F;
    s.gH16_Checksum = 0x0123456;
    s.gInfo_Checksum = 0x00ABCD;  // the sum 0x12E023 sends 0xE023
    // 0x12000 sends 0x2000 and 0x1003F sends 0x003F.
    const link::Request<10> expected = {0xFB, 0x02, 0x20, 0x00, 0x01, 0x80, 0x00, 0x3F, 0xE0, 0x23};
    EXPECT_EQ(AutoCommandFor(s).Bytes(), expected);
}

TEST(AutoCommand, ExpectedChecksumFollowsTheUserData) {
    const struct {
        bool haveUserData;
        bool onlyUserData;
        std::uint32_t expected;
    } cases[] = {
        {false, false, 0x1000 + 0x0200},
        {true, false, 0x1000 + 0x0200 + 0x0030},
        {true, true, 0x0030},
        {false, true, 0x0030},
    };
    for (const auto& c : cases) {
        SessionSettings s;
        s.gH16_Checksum = 0x1000;
        s.gInfo_Checksum = 0x0200;
        s.gUserDataFileChecksum = 0x0030;
        s.gHaveUserData = c.haveUserData;
        s.OnlyProgramUserData = c.onlyUserData;
        EXPECT_EQ(AutoExpectedChecksum(s), c.expected);
        const auto request = AutoCommandFor(s).Bytes();
        // Bytes 8 and 9 carry the expected checksum, high byte first.
        EXPECT_EQ(request[8], (c.expected >> 8) & 0xFF);
        EXPECT_EQ(request[9], c.expected & 0xFF);
    }
}

TEST(AutoCommand, ReplyWaitsForThePowerOnDelayPlusNineSeconds) {
    SessionSettings s;
    // The timeout is (PowerOnDelay + 9) seconds: 5 gives 14000 ms, 255 gives 264000 ms.
    EXPECT_EQ(AutoCommandFor(s).ReplyTimeoutMs(), 9000u);
    s.PowerOnDelay = 5;
    EXPECT_EQ(AutoCommandFor(s).ReplyTimeoutMs(), 14000u);
    s.PowerOnDelay = 255;
    EXPECT_EQ(AutoCommandFor(s).ReplyTimeoutMs(), 264000u);
}

}  // namespace
}  // namespace tav
