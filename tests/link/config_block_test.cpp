/*
 * Checks the 64-byte configuration messages sent before a transfer. It covers the field layout of
 * the first message, how the second overwrites chosen bytes of a copy of the first, and what the
 * virtual Writer records. It also checks that any failed message or lost acknowledgement fails Tx
 * Board. KrSetup and VtSetup fill the settings with distinct values, so each field can be found by
 * its bytes.
 */
#include "link/config_block.h"

#include <gtest/gtest.h>

#include "link/link_texts.h"
#include "support/sim_window_fixture.h"

namespace tav {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the inclusive range from..to, so Slice(m, 0, 41) is 42 bytes.
Bytes Slice(const ConfigMessage& m, std::size_t from, std::size_t to) {
    return Bytes(m.begin() + static_cast<std::ptrdiff_t>(from),
                 m.begin() + static_cast<std::ptrdiff_t>(to) + 1);
}

SessionSettings KrSetup() {
    SessionSettings s;
    s.ProductName = "KR3547";
    // This value is wider than its field, so only its low bytes, 0x34 and 0x12, show up in the
    // first message.
    s.gCodeSize = 0x11234;
    s.gDeviceType = 2;
    s.gChkProcess = 0x1003F;
    s.gRomSize = 0x10000;
    s.gInfoSize = 0x40;
    s.gH16_Checksum = 0x11223344;
    s.gInfo_Checksum = 0x55667788;
    s.gRollingStart = 1;
    s.gRollingStep = 2;
    s.gRollingEnd = 0x01020304;
    s.gPort0 = 0xA1;
    s.gPort1 = 0xA2;
    s.gPort2 = 0xA3;
    s.gPinNum = 20;
    s.gConfigType = 3;
    s.gTypeCfg = 0x7F;
    s.gOptionCfg = 0xFE;
    s.SegmentTableLength = 0x1000104;
    s.PowerOnDelay = 0x102;
    s.gHexSize = 0x1012345;
    s.ParamBlockLength = 21;
    // Bytes 0x10..0x24 make the 21-byte password block easy to recognise in the second message.
    for (std::uint8_t i = 0; i < 21; ++i) s.ParamBlock[i] = static_cast<std::uint8_t>(0x10 + i);
    return s;
}

SessionSettings VtSetup(std::uint8_t type) {
    // Starts from the KR settings so the shared fields keep their values. gTypeCfg 0 keeps both
    // keys in the second message, unlike the 0x28 case below.
    SessionSettings s = KrSetup();
    s.ProductName = "VT1234";
    s.gDeviceType = type;
    s.gTypeCfg = 0x00;
    for (std::uint8_t i = 0; i < 16; ++i) {
        s.VtKeyA[i] = static_cast<std::uint8_t>(0xA0 + i);
        s.VtKeyB[i] = static_cast<std::uint8_t>(0xB0 + i);
    }
    s.gHaveUserData = 1;
    s.OnlyProgramUserData = 0;
    s.gUserDataAddressStart = 0x1000;
    s.gUserDataAddressEnd = 0x1FFF;
    s.UserSegmentTableLength = 0x0234;
    s.gUserDataFileChecksum = 0x09ABCDEF;
    return s;
}

TEST(ConfigBlock, FirstMessageLaysOutEveryField) {
    const ConfigMessage m = BuildFirstConfigMessage(KrSetup());
    // Multi-byte fields are little-endian: gH16_Checksum 0x11223344 becomes 0x44 0x33 0x22 0x11,
    // and gRollingEnd 0x01020304 becomes 0x04 0x03 0x02 0x01.
    const Bytes expected = {
        0x34, 0x12, 0x02, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00,  // sizes, type, processes
        0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,        // checksums
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,  // rolling
        0xA1, 0xA2, 0xA3, 20,   3,    0x7F, 0xFE,  // ports, pins, options
        0x37, 0x03, 0x04, 0x01, 0x00, 0x02};       // version, table, delay
    EXPECT_EQ(Slice(m, 0, 41), expected);
    // Every byte after the laid-out fields, up to byte 63, is 0xFF.
    EXPECT_EQ(Slice(m, 42, 63), Bytes(22, 0xFF));

    SessionSettings userDataOnly = KrSetup();
    userDataOnly.OnlyProgramUserData = 1;
    const ConfigMessage u = BuildFirstConfigMessage(userDataOnly);
    // With OnlyProgramUserData set, the H16 checksum bytes 9..12 are zeroed while the info
    // checksum in 13..16 is kept.
    EXPECT_EQ(Slice(u, 9, 12), Bytes(4, 0x00));
    EXPECT_EQ(Slice(u, 13, 16), Slice(m, 13, 16));
}

TEST(ConfigBlock, SecondMessageIsBuiltOverTheFirst) {
    struct Case {
        const char* name;
        SessionSettings settings;
        // Byte ranges [from, to] with their expected bytes; every other byte repeats the first
        // message (after the acknowledgement in bytes 0..1).
        std::vector<std::pair<std::size_t, Bytes>> set;
    };
    SessionSettings krNoBlock = KrSetup();
    krNoBlock.ParamBlockLength = 0;
    SessionSettings vtNoKeys = VtSetup(30);
    // gTypeCfg 0x28 leaves both keys out: bytes 4..35 keep the first message's values, while byte
    // 3 still says 16.
    vtNoKeys.gTypeCfg = 0x28;
    Bytes keyA, keyB, block;
    for (std::uint8_t i = 0; i < 16; ++i) keyA.push_back(0xA0 + i), keyB.push_back(0xB0 + i);
    for (std::uint8_t i = 0; i < 21; ++i) block.push_back(0x10 + i);
    // Every case sets bytes 0..2 to 0x45 0x23 0x01, the low three bytes of gHexSize 0x1012345.
    // Byte 3 gives the length that follows: 21 for the KR block, 0 without one, and 16 for the VT
    // keys at 4..19 and 20..35. VT user data starts at byte 36 with 1 and 0, taken from
    // gHaveUserData and OnlyProgramUserData. Type 25 follows with the start address 0x1000 as 0x00
    // 0x10, and type 28 with the segment table length 0x0234 as 0x34 0x02. Both end with the low
    // three bytes of 0x09ABCDEF.
    const Case cases[] = {
        {"KR with the loader's password block",
         KrSetup(),
         {{0, {0x45, 0x23, 0x01, 21}}, {4, block}}},
        {"KR without a password block", krNoBlock, {{0, {0x45, 0x23, 0x01, 0}}}},
        {"VT type 25 with its user data area",
         VtSetup(25),
         {{0, {0x45, 0x23, 0x01, 16}},
          {4, keyA},
          {20, keyB},
          {36, {1, 0, 0x00, 0x10, 8, 0xEF, 0xCD, 0xAB}}}},
        {"VT type 28 with its user segment table",
         VtSetup(28),
         {{0, {0x45, 0x23, 0x01, 16}},
          {4, keyA},
          {20, keyB},
          {36, {1, 0, 0x34, 0x02}},
          {41, {0xEF, 0xCD, 0xAB}}}},
        {"VT with both keys left out",
         vtNoKeys,
         {{0, {0x45, 0x23, 0x01, 16}}, {36, {1, 0, 0x00, 0x10, 8, 0xEF, 0xCD, 0xAB}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigMessage first = BuildFirstConfigMessage(c.settings);
        // The buffer starts as the first message with the acknowledgement 0xAA 0x00 in bytes 0..1,
        // the same input the send test below prepares.
        first[0] = 0xAA;
        first[1] = 0x00;
        ConfigMessage expected = first;
        for (const auto& [from, bytes] : c.set)
            std::copy(bytes.begin(), bytes.end(),
                      expected.begin() + static_cast<std::ptrdiff_t>(from));
        ConfigMessage second = first;
        // Any byte changed outside the listed ranges breaks the whole-array comparison.
        BuildSecondConfigMessage(c.settings, second);
        EXPECT_EQ(second, expected);
    }
}

class SendConfigBlockTest : public ::testing::Test, public test::SimWindowFixture {};

TEST_F(SendConfigBlockTest, TheWriterReceivesBothMessagesAsBuilt) {
    // Assigning through the SessionSettings base reference replaces only the base part of the
    // fixture's settings.
    static_cast<SessionSettings&>(settings) = VtSetup(25);
    settings.BaseFolder = dir.Path().string();
    test::WriteFile(dir / "User" / "iH16_VT_4WIRE.BIN", std::string(3, 'x'));
    sim::WriterOptions options;
    options.recordDir = dir / "record";
    PlugAndList(options);
    ASSERT_TRUE(main.TxBoard());

    // The expected messages are rebuilt with the same two calls, so the recordings match only if
    // the Writer received exactly these bytes.
    const ConfigMessage first = BuildFirstConfigMessage(settings);
    ConfigMessage second = first;
    second[0] = 0xAA;  // the acknowledgement
    second[1] = 0x00;
    BuildSecondConfigMessage(settings, second);
    EXPECT_EQ(test::ReadBytes(dir / "record" / "config1.bin"),
              std::vector<unsigned char>(first.begin(), first.end()));
    EXPECT_EQ(test::ReadBytes(dir / "record" / "config2.bin"),
              std::vector<unsigned char>(second.begin(), second.end()));
}

// Guards against a configuration block taken as sent when one of its two exchanges failed:
// the first message's fate counted for nothing, and Tx Board passed without the block.
TEST(SendConfigBlock, EachFailedMessageOrAcknowledgementFailsTheBlockAndTheTransfer) {
    const struct {
        const char* name;
        // These fields name the exchange, 1 or 2, that the bridge breaks; 0 leaves that kind of
        // failure off.
        int failMessage, loseAck;
    } cases[] = {
        {"first message not written", 1, 0},
        {"first acknowledgement lost", 0, 1},
        {"second message not written", 2, 0},
        {"second acknowledgement lost", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SimWindowFixture w;
        w.settings.gDeviceType = 2;
        w.settings.ProductName = "KR3547";
        test::WriteFile(w.dir / "User" / "iH16_KR35XX.BIN", std::string(600, 'x'));
        w.PlugAndList();
        // Marking lines and clearing messages keeps the listing's own output out of the checks
        // below.
        w.MarkLines();
        w.op.messages.clear();
        w.bridge.failConfigMessage = c.failMessage;
        w.bridge.loseConfigAck = c.loseAck;
        // accepted starts true, so the check shows that TxBoard really set it to false.
        bool accepted = true;
        EXPECT_FALSE(w.main.TxBoard(&accepted));
        EXPECT_FALSE(accepted);
        ASSERT_FALSE(w.op.messages.empty());
        EXPECT_EQ(w.op.messages.front(), link::texts::kConfigFailure);
        const std::vector<std::string> lines = w.NewLines();
        // No kConfigOk line means the block was never reported as sent.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), link::texts::kConfigOk), 0);
    }
}

TEST_F(SendConfigBlockTest, EndlessNonAcknowledgeBytesEndTheExchange) {
    // Guards the acknowledgement loop: a Writer that never acknowledges cannot hold it.
    sim::WriterOptions options;
    options.endlessNak = true;
    PlugAndList(options);
    test::WriteFile(dir / "User" / "iH16_KR35XX.BIN", "");
    settings.gDeviceType = 2;
    op.messages.clear();
    // clock.Slept totals the fixture's simulated sleep. Since it stays the same, the endless
    // non-acknowledge bytes are not waited out by sleeping.
    const auto start = clock.Slept();
    // An empty image has no blocks, so the transfer itself still ends.
    main.TxBoard();
    EXPECT_EQ(op.messages, (std::vector<std::string>{link::texts::kConfigFailure}));
    EXPECT_EQ(clock.Slept(), start);
    // The second message still reaches the Writer in full: 64 recorded bytes.
    EXPECT_EQ(bridge.WriterAt(0)->Config2().size(), 64u);
}

}  // namespace
}  // namespace tav
