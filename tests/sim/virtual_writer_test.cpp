#include "sim/virtual_writer.h"

#include <gtest/gtest.h>

#include "link/commands.h"
#include "link/config_block.h"
#include "sim/virtual_bridge.h"

namespace tav {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives one virtual Writer through the bridge as the host does.
struct Host {
    sim::VirtualBridge bridge;
    BridgeHandle handle = kInvalidBridgeHandle;
    int id;

    explicit Host(sim::WriterOptions options = {}) : id(bridge.Plug(std::move(options))) {
        bridge.Open(0, handle);
    }
    void Send(const Bytes& bytes) {
        std::uint32_t written = 0;
        bridge.Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written);
    }
    Bytes Take(std::size_t n) {
        Bytes bytes(n);
        std::uint32_t got = 0;
        bridge.Read(handle, bytes.data(), static_cast<std::uint32_t>(n), got);
        bytes.resize(got);
        return bytes;
    }
    // A write-file transfer of a record image for a 4 KiB chip of type 5.
    void Download(const Bytes& image, std::uint32_t infoChecksum, std::uint32_t rollingEnd) {
        SessionSettings s;
        s.gDeviceType = 5;
        s.gRomSize = 0x1000;
        s.gInfo_Checksum = infoChecksum;
        s.gRollingStart = 100;
        s.gRollingStep = 5;
        s.gRollingEnd = rollingEnd;
        Download(s, image);
    }
    void Download(const SessionSettings& s, const Bytes& image) {
        const std::uint32_t padded = (image.size() + 511) / 512 * 512;
        Send({0x01, static_cast<std::uint8_t>(padded), static_cast<std::uint8_t>(padded >> 8),
              static_cast<std::uint8_t>(padded >> 16)});
        ConfigMessage m = BuildFirstConfigMessage(s);
        Send(Bytes(m.begin(), m.end()));
        EXPECT_EQ(Take(2), (Bytes{0xAA, 0x00}));
        Send(Bytes(m.begin(), m.end()));
        EXPECT_EQ(Take(2), (Bytes{0x55, 0x00}));
        Bytes padded_image = image;
        padded_image.resize(padded, 0x00);
        for (std::size_t p = 0; p < padded; p += 512) {
            Send(Bytes(padded_image.begin() + static_cast<std::ptrdiff_t>(p),
                       padded_image.begin() + static_cast<std::ptrdiff_t>(p + 512)));
            EXPECT_EQ(Take(1), (Bytes{0xFF}));
        }
    }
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

// One record of two bytes at the top of a 4 KiB chip: 0xF000 = 0x12, 0xF001 = 0x34.
const Bytes kRecordImage = {0x3A, 0x02, 0xF0, 0x00, 0x00, 0x12, 0x34,
                            0xC8, 0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF};
// Byte sum of the 4 KiB image: 4094 bytes of 0xFF plus 0x12 + 0x34.
constexpr std::uint32_t kImageSum = 4094 * 0xFF + 0x12 + 0x34;

TEST(VirtualWriter, AutoProgramsTheChipAndChecksTheChecksum) {
    Host host;
    host.Download(kRecordImage, 0x100, 1000);
    const auto expected = static_cast<std::uint16_t>(kImageSum + 0x100);
    EXPECT_EQ(host.Auto(0x0F, static_cast<std::uint16_t>(expected + 1)), 0x1F);
    EXPECT_EQ(host.Auto(0x0F, expected), 0x00);
    const sim::VirtualChip& chip = host.bridge.Writer(host.id)->Chip();
    ASSERT_EQ(chip.memory.size(), 0x1000u);
    EXPECT_EQ(chip.memory[0], 0x12);
    EXPECT_EQ(chip.memory[1], 0x34);
    // Blank check on a programmed chip fails; programming without erase shows in verify.
    EXPECT_EQ(host.Auto(0x02, expected), 0x03);
    // Read back: the size, then the code memory.
    host.Send({0xF3, 0xF0, 0xF0, 0, 0, 0, 0, 0, 0});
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
    Bytes image(0x10000, 0xFF);
    for (std::uint8_t i = 0; i < 16; ++i) image[i] = i;  // 16 bytes at 0xE000
    const Bytes rolling = {0x11, 0x22, 0x33, 0x44};      // 4 bytes at 0x7E80
    std::copy(rolling.begin(), rolling.end(), image.begin() + 16);
    const Bytes table = {0xE0, 0x00, 0x00, 0x10, 0x7E, 0x80, 0x00, 0x04};
    std::copy(table.begin(), table.end(), image.begin() + 0x8100);

    Bytes program(0x8000, 0xFF);
    for (std::uint8_t i = 0; i < 16; ++i) program[0x6000 + i] = i;
    std::uint32_t weighted = 0;
    for (std::size_t i = 0; i < program.size(); ++i) weighted += program[i] ^ (i & 0xFF);
    const auto expected = static_cast<std::uint16_t>(weighted);

    Host host;
    host.Download(s, image);
    EXPECT_EQ(host.Auto(0x0F, static_cast<std::uint16_t>(expected + 1)), 0x1F);
    EXPECT_EQ(host.Auto(0x0F, expected), 0x00);
    EXPECT_EQ(host.bridge.Writer(host.id)->Chip().memory, program);
}

TEST(VirtualWriter, RollingCodeRunsToItsEndAndProtectLocksTheChip) {
    Host host;
    host.Download(kRecordImage, 0, 110);
    const auto sum = static_cast<std::uint16_t>(kImageSum);
    EXPECT_EQ(host.Auto(0x1D, sum), 0x00);  // 100
    EXPECT_EQ(host.bridge.Writer(host.id)->Chip().rollingCode, 100u);
    EXPECT_EQ(host.Auto(0x1D, sum), 0x00);  // 105
    EXPECT_EQ(host.Auto(0x1D, sum), 0x00);  // 110
    EXPECT_EQ(host.Auto(0x1D, sum), 0x0F);  // Roll_END
    EXPECT_EQ(host.Auto(0x25, sum), 0x00);  // erase, program, protect
    EXPECT_EQ(host.Auto(0x04, sum), 0x04);  // a protected chip takes no program
}

TEST(VirtualWriter, FaultsAndPresetResults) {
    sim::WriterOptions options;
    options.autoResults = {0x00, 0x0D, 0x06};
    options.wrongCode.code = 0xFE;
    Host host(options);
    host.Download(kRecordImage, 0, 1000);
    const auto sum = static_cast<std::uint16_t>(kImageSum);
    EXPECT_EQ(host.Auto(0x0D, sum), 0x00);
    EXPECT_EQ(host.Auto(0x0D, sum), 0x0D);
    EXPECT_EQ(host.Auto(0x0D, sum), 0x06);
    EXPECT_EQ(host.Auto(0x0D, sum), 0x06);  // the last one repeats
    host.Send({0xFE, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_NE(host.Take(3)[0], 0xEE);
    // A request of the wrong length gets no reply.
    host.Send({0xFC, 0xF0, 0xF0});
    EXPECT_TRUE(host.Take(4).empty());
}

TEST(VirtualWriter, NoConfigurationMeansNoProcess) {
    Host host;
    EXPECT_EQ(host.Auto(0x0F, 0), 0x0C);
}

TEST(VirtualBridge, UnpluggedWritersFailAndEventsWaitForDelivery) {
    sim::VirtualBridge bridge;
    std::vector<DeviceEvent> events;
    bridge.SetEventListener([&](DeviceEvent e) { events.push_back(e); });
    const int a = bridge.Plug();
    bridge.Plug();
    EXPECT_TRUE(events.empty());
    bridge.DeliverEvents();
    EXPECT_EQ(events, (std::vector<DeviceEvent>{DeviceEvent::Arrival, DeviceEvent::Arrival}));

    BridgeHandle handle = kInvalidBridgeHandle;
    ASSERT_EQ(bridge.Open(0, handle), kBridgeSuccess);
    BridgeHandle second = kInvalidBridgeHandle;
    EXPECT_NE(bridge.Open(0, second), kBridgeSuccess);  // one handle per Writer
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
