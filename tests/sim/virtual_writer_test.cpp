/*
 * Exercises the simulated Writer over the virtual bridge with the byte traffic a host sends. Host
 * owns a bridge with one plugged Writer and its opened handle. Download sends a size header, two
 * configuration messages and 512-byte blocks, checking each acknowledgement. Auto or Run then
 * sends a 10-byte request, and the second byte of the reply carries the result code. A process
 * runs only after a download, as the test without one shows. The tests compare chip memory,
 * checksum results, rolling codes, preset results and faults, and the bridge's plug, open and
 * event rules.
 */
#include "sim/virtual_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/control_ids.h"
#include "common/crc16.h"
#include "image/h16_fixture.h"
#include "link/commands.h"
#include "link/config_block.h"
#include "production/auto_command.h"
#include "sim/virtual_bridge.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One record of two bytes at the top of a 4 KiB chip: 0xF000 = 0x12, 0xF001 = 0x34.
const Bytes kRecordImage = {0x3A, 0x02, 0xF0, 0x00, 0x00, 0x12, 0x34,
                            0xC8, 0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF};
// Byte sum of the 4 KiB image: 4094 bytes of 0xFF plus 0x12 + 0x34.
constexpr std::uint32_t kImageSum = 4094 * 0xFF + 0x12 + 0x34;

// Drives one virtual Writer through the bridge as the host does.
struct Host {
    sim::VirtualBridge bridge;
    BridgeHandle handle = kInvalidBridgeHandle;
    int id;

    // The initializer of id calls bridge.Plug, which works only because bridge is declared before
    // id and so is built first. Open(0, ...) then takes device 0, the only Writer this Host plugs.
    // Its result is not checked, so a failed open shows up later as empty replies.
    explicit Host(sim::WriterOptions options = {}) : id(bridge.Plug(std::move(options))) {
        bridge.Open(0, handle);
    }
    // The written count and the return code are dropped. A short or failed write is caught by the
    // Take that follows.
    void Send(const Bytes& bytes) {
        std::uint32_t written = 0;
        bridge.Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written);
    }
    // Trims the buffer to the bytes that actually arrived, so a request that gets no reply yields
    // an empty vector rather than zeros.
    Bytes Take(std::size_t n) {
        Bytes bytes(n);
        std::uint32_t got = 0;
        bridge.Read(handle, bytes.data(), static_cast<std::uint32_t>(n), got);
        bytes.resize(got);
        return bytes;
    }
    // A write-file transfer of kRecordImage for a 4 KiB chip of type 5.
    void Download(const Bytes& image, std::uint32_t infoChecksum, std::uint32_t rollingEnd) {
        SessionSettings s;
        s.gDeviceType = 5;
        s.gRomSize = 0x1000;
        s.gHexSize = static_cast<std::uint32_t>(image.size());
        s.gH16_Checksum = kImageSum;
        s.gInfo_Checksum = infoChecksum;
        s.gRollingStart = 100;
        s.gRollingStep = 5;
        s.gRollingEnd = rollingEnd;
        Download(s, image);
    }
    void Download(const SessionSettings& s, const Bytes& image) {
        // Rounds the image up to whole 512-byte blocks: 14 bytes give 512, and 513 would give
        // 1024. The size then goes out as three low-first bytes after 0x01, so 512 is sent as
        // 0x01, 0x00, 0x02, 0x00.
        const std::uint32_t padded = (image.size() + 511) / 512 * 512;
        Send({0x01, static_cast<std::uint8_t>(padded), static_cast<std::uint8_t>(padded >> 8),
              static_cast<std::uint8_t>(padded >> 16)});
        // The same buffer carries both configuration messages. Each one must be acknowledged (0xAA
        // 0x00, then 0x55 0x00) before the next part is sent.
        ConfigMessage m = BuildFirstConfigMessage(s);
        Send(Bytes(m.begin(), m.end()));
        EXPECT_EQ(Take(2), (Bytes{0xAA, 0x00}));
        BuildSecondConfigMessage(s, m);
        Send(Bytes(m.begin(), m.end()));
        EXPECT_EQ(Take(2), (Bytes{0x55, 0x00}));
        // The tail of the last block is padded with 0x00. Each block must be answered with a
        // single 0xFF before the next block goes out.
        Bytes padded_image = image;
        padded_image.resize(padded, 0x00);
        for (std::size_t p = 0; p < padded; p += 512) {
            Send(Bytes(padded_image.begin() + static_cast<std::ptrdiff_t>(p),
                       padded_image.begin() + static_cast<std::ptrdiff_t>(p + 512)));
            EXPECT_EQ(Take(1), (Bytes{0xFF}));
        }
    }
    // Returns the result code from reply[1]. When the reply is short it returns 0xFF instead of
    // indexing past the end, so a missing reply fails the comparison rather than the read.
    std::uint8_t Run(const Bytes& request) {
        Send(request);
        const Bytes reply = Take(10);
        EXPECT_EQ(reply.size(), 10u);
        EXPECT_EQ(reply[0], 0xEB);
        return reply.size() > 1 ? reply[1] : 0xFF;
    }
    // Request layout: 0xFB, 5, 0x10, 0x00, 0x00, 0x40, then the process mask and the expected
    // checksum, each high byte first.
    std::uint8_t Auto(std::uint16_t process, std::uint16_t checksum) {
        Send({0xFB, 5, 0x10, 0x00, 0x00, 0x40, static_cast<std::uint8_t>(process >> 8),
              static_cast<std::uint8_t>(process), static_cast<std::uint8_t>(checksum >> 8),
              static_cast<std::uint8_t>(checksum)});
        const Bytes reply = Take(10);
        EXPECT_EQ(reply.size(), 10u);
        EXPECT_EQ(reply[0], 0xEB);
        return reply[1];
    }
};

TEST(VirtualWriter, AutoProgramsTheChipAndChecksTheChecksum) {
    Host host;
    host.Download(kRecordImage, 0x100, 1000);
    // The expected checksum is the image sum plus the info checksum, cut to 16 bits: 0xFEE48 +
    // 0x100 = 0xFEF48, giving 0xEF48.
    const auto expected = static_cast<std::uint16_t>(kImageSum + 0x100);
    // A checksum one off is refused with 0x1F and nothing is programmed. The correct one then runs
    // the full process and succeeds.
    EXPECT_EQ(host.Auto(0x0F, static_cast<std::uint16_t>(expected + 1)), 0x1F);
    EXPECT_EQ(host.Auto(0x0F, expected), 0x00);
    // The record's address 0xF000 lands at offset 0 of the 0x1000-byte chip memory, as these
    // checks show.
    const sim::VirtualChip& chip = host.bridge.Writer(host.id)->Chip();
    ASSERT_EQ(chip.memory.size(), 0x1000u);
    EXPECT_EQ(chip.memory[0], 0x12);
    EXPECT_EQ(chip.memory[1], 0x34);
    // Blank check on a programmed chip fails; programming without erase shows in verify.
    EXPECT_EQ(host.Auto(0x02, expected), 0x03);
    // Read back: the size, then the code memory.
    host.Send({0xF3, 0xF0, 0xF0, 0, 0, 0, 0, 0, 0});
    // The size is four bytes, high byte first. Only the first two code bytes are read, and those
    // are the record's bytes.
    EXPECT_EQ(host.Take(4), (Bytes{0x00, 0x00, 0x10, 0x00}));
    EXPECT_EQ(host.Take(2), (Bytes{0x12, 0x34}));
}

TEST(VirtualWriter, KrSegmentsInTheRollingCodeAreaAreNoProgramBytes) {
    // Guards the rebuild of a KR35XX segment image whose program has a record at 0x7E80,
    // below the 32 KiB code window: the chip gets the program and the checksum is compared.
    SessionSettings s;
    s.gDeviceType = 2;
    s.gRomSize = 0x8000;
    s.SegmentTableLength = 8;
    // Builds a 64 KiB transfer image. The segment bytes are packed from offset 0, and at 0x8100
    // sits a table of two 4-byte entries (address, then length, each high byte first);
    // SegmentTableLength of 8 covers exactly these two entries.
    Bytes image(0x10000, 0xFF);
    for (std::uint8_t i = 0; i < 16; ++i) image[i] = i;  // 16 bytes at 0xE000
    const Bytes rolling = {0x11, 0x22, 0x33, 0x44};      // 4 bytes at 0x7E80
    std::copy(rolling.begin(), rolling.end(), image.begin() + 16);
    const Bytes table = {0xE0, 0x00, 0x00, 0x10, 0x7E, 0x80, 0x00, 0x04};
    std::copy(table.begin(), table.end(), image.begin() + 0x8100);

    // The expected chip content is 32 KiB of 0xFF with the 16 bytes at 0x6000, which is 0xE000
    // less 0x8000. The bytes meant for 0x7E80 must not appear anywhere.
    Bytes program(0x8000, 0xFF);
    for (std::uint8_t i = 0; i < 16; ++i) program[0x6000 + i] = i;
    // Each byte is XORed with the low 8 bits of its index before it is summed; for example, 0xFF
    // at index 1 adds 0xFE. The settings get the full 32-bit sum, while the AUTO request carries
    // only its low 16 bits.
    std::uint32_t weighted = 0;
    for (std::size_t i = 0; i < program.size(); ++i) weighted += program[i] ^ (i & 0xFF);
    const auto expected = static_cast<std::uint16_t>(weighted);

    s.gH16_Checksum = weighted;
    Host host;
    host.Download(s, image);
    EXPECT_EQ(host.Auto(0x0F, static_cast<std::uint16_t>(expected + 1)), 0x1F);
    EXPECT_EQ(host.Auto(0x0F, expected), 0x00);
    // Comparing the whole memory proves that the rolling-code bytes were left out of the program.
    EXPECT_EQ(host.bridge.Writer(host.id)->Chip().memory, program);
}

// Guards the virtual Writer's laxness: it skipped its checksum test whenever it could not
// rebuild the program and never tested the VT totals, so wrong downloads passed.  Each family
// is loaded with the Load button and downloaded as the host sends it, once as loaded (it must
// pass) and once per field made wrong on the way (it must be answered with the box's code).
TEST(VirtualWriter, AnswersAWrongDownloadOfEachFamilyWithTheBoxsCode) {
    // These are the three answers the cases expect: success, a refused transfer image, and a
    // checksum mismatch.
    constexpr std::uint8_t kPass = 0x00, kVerifyH16 = 0x0B, kChecksum = 0x1F;
    using Wrong = std::function<void(SessionSettings&, Bytes&)>;
    const Wrong asLoaded = [](SessionSettings&, Bytes&) {};
    struct Family {
        const char* name;
        std::uint8_t type;
        const char* model;
        std::uint32_t romSize;
        std::uint8_t typeCfg;
        bool userData;     // user data: 8 KiB at 0x2000 (VT8302), else 512 bytes at 0x1000
        const char* file;  // the transfer image the host sends
        // By default every family loads the same program of two records, 4 bytes at 0xC000 and 2
        // at 0xC020.
        std::string program = test::H16(
            {test::Rec(0xC000, {0x11, 0x22, 0x33, 0x44}), test::Rec(0xC020, {0x55, 0x66})});
    };
    const Family kr35xx{"KR35XX", 7, "KR3579", 0x4000, 0xFF, false, "iH16_KR35XX.BIN"};
    const Family records{"record image", 5, "KR3548", 0x8000, 0xFF, false, "iHex.BIN"};
    const Family vt{"VT segments", 27, "VT8372", 0x10000, 0x7F, false, "iH16_VT_4WIRE.BIN"};
    const Family vtRecords{"VT record image", 27, "VT8372", 0x10000, 0xFF, false, "iHex.BIN"};
    const Family vtE16{"VT e16 record image", 27, "VT8372", 0x10000, 0xFD, false, "iHex.BIN"};
    const Family vtUser{"VT8302 user data", 28, "VT8302", 0xC000, 0x7F, true, "iH16_VT_4WIRE.BIN"};
    const Family vtLines{"VT user-data lines", 27, "VT8372", 0x10000, 0x7F, true,
                         "iH16_VT_4WIRE.BIN"};
    // The second record starts at the first one's last byte: one segment of two records.
    const Family vtChain{"VT chained records",
                         27,
                         "VT8372",
                         0x10000,
                         0x7F,
                         false,
                         "iH16_VT_4WIRE.BIN",
                         test::H16({test::Rec(0xC000, {1, 2, 3}), test::Rec(0xC002, {3, 4})})};
    // Offsets in the images of the program below: two records, 4 bytes at 0xC000 and 2 at
    // 0xC020.
    const struct {
        const Family& family;
        const char* field;
        Wrong wrong;
        bool autoChecksumWrong;
        std::uint8_t code;
    } cases[] = {
        {kr35xx, "none", asLoaded, false, kPass},
        {kr35xx, "image size", [](auto&, Bytes& i) { i.resize(0x8000); }, false, kVerifyH16},
        {kr35xx, "segment table length", [](auto& s, auto&) { s.SegmentTableLength += 4; }, false,
         kVerifyH16},
        {kr35xx, "segment address", [](auto&, Bytes& i) { i[0x8105] += 0x10; }, false, kChecksum},
        {kr35xx, "program byte", [](auto&, Bytes& i) { i[1] ^= 0x01; }, false, kChecksum},
        {kr35xx, "H16 checksum", [](auto& s, auto&) { s.gH16_Checksum += 1; }, false, kChecksum},
        {kr35xx, "AUTO checksum", asLoaded, true, kChecksum},

        {records, "none", asLoaded, false, kPass},
        {records, "image size", [](auto& s, auto&) { s.gHexSize += 1; }, false, kVerifyH16},
        {records, "record checksum", [](auto&, Bytes& i) { i[9] ^= 0x01; }, false, kVerifyH16},
        {records, "program byte, its record checksum kept right",
         [](auto&, Bytes& i) { ++i[5], --i[9]; }, false, kChecksum},
        {records, "H16 checksum", [](auto& s, auto&) { s.gH16_Checksum += 1; }, false, kChecksum},
        {records, "AUTO checksum", asLoaded, true, kChecksum},

        {vt, "none", asLoaded, false, kPass},
        {vt, "image size", [](auto&, Bytes& i) { i.resize(0x10000); }, false, kVerifyH16},
        {vt, "segment table length", [](auto& s, auto&) { s.SegmentTableLength -= 4; }, false,
         kVerifyH16},
        {vt, "record checksum", [](auto&, Bytes& i) { i[4] ^= 0x01; }, false, kVerifyH16},
        {vt, "program byte, its record checksum kept right",
         [](auto&, Bytes& i) { ++i[0], --i[4]; }, false, kChecksum},
        {vt, "image CRC", [](auto& s, auto&) { s.gH16_Checksum ^= 1; }, false, kChecksum},
        {vt, "AUTO checksum", asLoaded, true, kChecksum},

        {vtRecords, "none", asLoaded, false, kPass},
        {vtRecords, "image size", [](auto& s, auto&) { s.gHexSize -= 1; }, false, kVerifyH16},
        {vtRecords, "image CRC", [](auto& s, auto&) { s.gH16_Checksum ^= 1; }, false, kChecksum},

        // Cipher text: what only the chip deciphers is not compared, its framing is.
        {vtE16, "none", asLoaded, false, kPass},
        {vtE16, "image size", [](auto& s, auto&) { s.gHexSize += 22; }, false, kVerifyH16},
        {vtE16, "AUTO checksum", asLoaded, true, kChecksum},

        {vtUser, "none", asLoaded, false, kPass},
        {vtUser, "user data checksum", [](auto& s, auto&) { s.gUserDataFileChecksum += 1; }, false,
         kChecksum},
        {vtUser, "user data byte", [](auto&, Bytes& i) { i[0x18000] ^= 0x01; }, false, kChecksum},
        {vtUser, "user segment table length", [](auto& s, auto&) { s.UserSegmentTableLength -= 4; },
         false, kVerifyH16},
        {vtUser, "image CRC", [](auto& s, auto&) { s.gH16_Checksum ^= 1; }, false, kChecksum},

        // 32 lines of 17 bytes after the program's 8 bytes; line 0's address at 0x12008.
        {vtLines, "none", asLoaded, false, kPass},
        {vtLines, "user-data line address", [](auto&, Bytes& i) { i[0x12009] = 0x10; }, false,
         kVerifyH16},
        {vtLines, "user data byte", [](auto&, Bytes& i) { i[8] ^= 0x01; }, false, kChecksum},

        {vtChain, "none", asLoaded, false, kPass},
        {vtChain, "second record's checksum", [](auto&, Bytes& i) { i[6] ^= 0x01; }, false,
         kVerifyH16},
    };
    // Each case gets a fresh window, a fresh folder and a fresh Host, so no download or chip state
    // carries over from the case before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family.name) + ", wrong: " + c.field);
        test::MainWindowFixture window;
        std::filesystem::create_directories(window.dir / "User");
        SessionSettings& loaded = window.settings;
        loaded.StepState = 1;
        loaded.gDeviceType = c.family.type;
        loaded.ProductName = c.family.model;
        loaded.gRomSize = c.family.romSize;
        loaded.gInfoSize = 0x100;
        loaded.gInfo_Checksum = 0x1234;
        loaded.gTypeCfg = c.family.typeCfg;
        // VT8302 (type 28) gets 8 KiB of user data with a CRC-16/XMODEM checksum. The other
        // user-data family gets 512 bytes counting 0..255 twice, with no file checksum set.
        if (c.family.userData && c.family.type != 28) {
            Bytes user(0x200);
            for (std::size_t i = 0; i < user.size(); ++i) user[i] = static_cast<std::uint8_t>(i);
            test::WriteFile(window.dir / "user.bin", std::string(user.begin(), user.end()));
            loaded.gHaveUserData = 1;
            loaded.gUserDataName = (window.dir / "user.bin").string();
            loaded.gUserDataFileSize = 0x200;
            loaded.gUserDataAddressStart = 0x1000;
            loaded.gUserDataAddressEnd = 0x11FF;
        } else if (c.family.userData) {
            Bytes user(0x2000, 0xFF);
            for (std::uint8_t i = 0; i < 20; ++i) user[0x100 + i] = i;
            test::WriteFile(window.dir / "user.bin", std::string(user.begin(), user.end()));
            loaded.gHaveUserData = 1;
            loaded.gUserDataName = (window.dir / "user.bin").string();
            loaded.gUserDataFileSize = 0x2000;
            loaded.gUserDataAddressStart = 0x2000;
            loaded.gUserDataAddressEnd = 0x3FFF;
            loaded.gUserDataFileChecksum = Crc16Xmodem(user.data(), user.size());
        }
        test::WriteFile(window.dir / "p.h16", c.family.program);
        window.op.files = {(window.dir / "p.h16").string()};
        // Load must move StepState from 1 to 2. If it does not, the operator's first message is
        // shown and the case stops. The transfer image is then read from the User folder created
        // above.
        window.main.Click(main_ids::kLoad);
        ASSERT_EQ(loaded.StepState, 2) << (window.op.messages.empty() ? "" : window.op.messages[0]);

        // The fault is applied to a copy, so the loaded session stays as it was. The AUTO command
        // is built from the altered copy, which means a changed checksum field reaches both the
        // download and the request.
        SessionSettings sent = loaded;
        sent.gChkProcess = 0x0F;  // erase, blank check, program, verify
        Bytes image = test::ReadBytes(window.dir / "User" / c.family.file);
        c.wrong(sent, image);
        const auto command = AutoCommandFor(sent).Bytes();
        Bytes request(command.begin(), command.end());
        // Flips the low bit of the tenth byte, where Auto places the checksum's low byte, leaving
        // the download itself correct.
        if (c.autoChecksumWrong) request[9] ^= 0x01;

        Host host;
        host.Download(sent, image);
        EXPECT_EQ(host.Run(request), c.code);
    }
}

TEST(VirtualWriter, RollingCodeRunsToItsEndAndProtectLocksTheChip) {
    Host host;
    host.Download(kRecordImage, 0, 110);
    // With an info checksum of 0, the expected value is just the image sum cut to 16 bits: 0xEE48.
    const auto sum = static_cast<std::uint16_t>(kImageSum);
    EXPECT_EQ(host.Auto(0x1D, sum), 0x00);  // 100
    // rollingCode holds the code written by the latest run. The next two runs step it by 5 to 105
    // and 110; the fourth run would pass 110 and is refused.
    EXPECT_EQ(host.bridge.Writer(host.id)->Chip().rollingCode, 100u);
    EXPECT_EQ(host.Auto(0x1D, sum), 0x00);  // 105
    EXPECT_EQ(host.Auto(0x1D, sum), 0x00);  // 110
    EXPECT_EQ(host.Auto(0x1D, sum), 0x0F);  // Roll_END
    EXPECT_EQ(host.Auto(0x25, sum), 0x00);  // erase, program, protect
    EXPECT_EQ(host.Auto(0x04, sum), 0x04);  // a protected chip takes no program
}

TEST(VirtualWriter, FaultsAndPresetResults) {
    sim::WriterOptions options;
    // Preset results are returned in order, one per AUTO request, whatever the chip would have
    // answered.
    options.autoResults = {0x00, 0x0D, 0x06};
    options.wrongCode.code = 0xFE;
    Host host(options);
    host.Download(kRecordImage, 0, 1000);
    const auto sum = static_cast<std::uint16_t>(kImageSum);
    EXPECT_EQ(host.Auto(0x0D, sum), 0x00);
    EXPECT_EQ(host.Auto(0x0D, sum), 0x0D);
    EXPECT_EQ(host.Auto(0x0D, sum), 0x06);
    EXPECT_EQ(host.Auto(0x0D, sum), 0x06);  // the last one repeats
    // With wrongCode.code set to 0xFE, a request led by 0xFE is answered with a first byte other
    // than 0xEE.
    host.Send({0xFE, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_NE(host.Take(3)[0], 0xEE);
    // A request of the wrong length gets no reply.
    host.Send({0xFC, 0xF0, 0xF0});
    EXPECT_TRUE(host.Take(4).empty());
}

TEST(VirtualWriter, NoConfigurationMeansNoProcess) {
    Host host;
    // Without a download, AUTO is refused with 0x0C before any checksum is compared.
    EXPECT_EQ(host.Auto(0x0F, 0), 0x0C);
}

TEST(VirtualBridge, UnpluggedWritersFailAndEventsWaitForDelivery) {
    sim::VirtualBridge bridge;
    std::vector<DeviceEvent> events;
    bridge.SetEventListener([&](DeviceEvent e) { events.push_back(e); });
    const int a = bridge.Plug();
    bridge.Plug();
    // Plug queues its arrival events; the listener sees them only when DeliverEvents runs, and in
    // plug order.
    EXPECT_TRUE(events.empty());
    bridge.DeliverEvents();
    EXPECT_EQ(events, (std::vector<DeviceEvent>{DeviceEvent::Arrival, DeviceEvent::Arrival}));

    BridgeHandle handle = kInvalidBridgeHandle;
    ASSERT_EQ(bridge.Open(0, handle), kBridgeSuccess);
    BridgeHandle second = kInvalidBridgeHandle;
    EXPECT_NE(bridge.Open(0, second), kBridgeSuccess);  // one handle per Writer
    // Unplugging the open Writer makes its handle's writes fail, yet Close on that handle still
    // succeeds and GetNumDevices then counts only the Writer still plugged.
    EXPECT_TRUE(bridge.Unplug(a));
    std::uint8_t byte = 0;
    std::uint32_t count = 0;
    EXPECT_NE(bridge.Write(handle, &byte, 1, count), kBridgeSuccess);
    EXPECT_EQ(bridge.Close(handle), kBridgeSuccess);
    std::uint32_t n = 0;
    bridge.GetNumDevices(n);
    EXPECT_EQ(n, 1u);
    EXPECT_NE(bridge.Close(kInvalidBridgeHandle), kBridgeSuccess);
}

}  // namespace
}  // namespace tav
