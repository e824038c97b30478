/*
 * Tests the link to a Writer at three levels. DeviceRead and DeviceWrite run over a spy bridge,
 * WriterOperation runs against a bridge that reads nothing, and the main window is driven through
 * the simulated bridge of SimWindowFixture. The window tests follow the path from a listing
 * (Initialize or kRelist) to opening the selected Writer and sending the firmware request. The
 * reply then becomes message lines, a version code, a model and a photo, and the handle is closed
 * again. MarkLines and NewLines isolate the lines each step adds, and the virtual clock records
 * waits without real sleeping.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/null_bridge.h"
#include "app/texts.h"
#include "link/device_io.h"
#include "link/link_texts.h"
#include "link/writer_operation.h"
#include "support/sim_window_fixture.h"

namespace tav {
namespace {

using namespace main_ids;

// Records every timeout change; reads and writes succeed or fail as told.
class TimeoutSpyBridge : public NullBridge {
  public:
    // Decides both the status and the byte count of every transfer, so one flag drives the success
    // and the failure paths.
    bool succeed = true;
    // Every SetTimeouts call in order, including the one the test makes itself before any
    // transfer.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sets;
    // Read and write timeouts as they stood when the last transfer ran.
    std::pair<std::uint32_t, std::uint32_t> duringTransfer;

    BridgeStatus SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        sets.emplace_back(readMs, writeMs);
        return NullBridge::SetTimeouts(readMs, writeMs);
    }
    BridgeStatus Read(BridgeHandle, std::uint8_t*, std::uint32_t wanted,
                      std::uint32_t& got) override {
        // Captures the timeouts in force at the moment of the transfer, which is what the timeout
        // test compares.
        GetTimeouts(duringTransfer.first, duringTransfer.second);
        got = succeed ? wanted : 0;
        return succeed ? kBridgeSuccess : kDeviceNotFound;
    }
    BridgeStatus Write(BridgeHandle, const std::uint8_t*, std::uint32_t size,
                       std::uint32_t& written) override {
        GetTimeouts(duringTransfer.first, duringTransfer.second);
        written = succeed ? size : 0;
        return succeed ? kBridgeSuccess : kDeviceNotFound;
    }
};

// DeviceWrite sets only a write timeout (read 0) and DeviceRead only a read timeout (write 0),
// each the value passed. Afterwards the 111/222 set beforehand are back, on success and on failure
// alike.
TEST(DeviceIo, EachTransferHasItsOwnTimeoutAndRestoresTheOldOnesWhateverTheOutcome) {
    for (bool succeed : {true, false}) {
        TimeoutSpyBridge bridge;
        bridge.succeed = succeed;
        bridge.SetTimeouts(111, 222);
        std::uint8_t buffer[4] = {};
        std::uint32_t count = 0;
        EXPECT_EQ(link::DeviceWrite(bridge, 7, buffer, 4, count, 1000), succeed);
        EXPECT_EQ(bridge.duringTransfer, std::make_pair(0u, 1000u));
        EXPECT_EQ(link::DeviceRead(bridge, 7, buffer, 4, count, 3000), succeed);
        EXPECT_EQ(bridge.duringTransfer, std::make_pair(3000u, 0u));
        std::uint32_t readMs = 0, writeMs = 0;
        bridge.GetTimeouts(readMs, writeMs);
        EXPECT_EQ(readMs, 111u);
        EXPECT_EQ(writeMs, 222u);
    }
}

TEST(WriterOperation, ABridgeThatDeliversNothingCannotHoldThePacketLoop) {
    // Guards the packet loop: success without data must not count as progress for ever.
    struct EmptyReads : NullBridge {
        // Counts reads so the test can bound how often the packet loop tried again.
        int reads = 0;
        BridgeStatus Open(std::uint32_t, BridgeHandle& handle) override {
            // Open succeeds with a handle, so the operation reaches the packet loop instead of
            // failing at the open.
            handle = 1;
            return kBridgeSuccess;
        }
        BridgeStatus Close(BridgeHandle) override { return kBridgeSuccess; }
        BridgeStatus Read(BridgeHandle, std::uint8_t*, std::uint32_t, std::uint32_t& got) override {
            ++reads;
            got = 0;
            return kBridgeSuccess;
        }
    } bridge;
    VirtualClock clock;
    link::WriterOperation op(bridge, clock, 0);
    ASSERT_TRUE(op.Opened());
    std::ostringstream out;
    // Asking for 1024 bytes from a bridge that reports success with zero bytes must end in failure
    // within 16 reads, with nothing written to the stream.
    EXPECT_FALSE(op.ReceivePackets(1024, out));
    EXPECT_LE(bridge.reads, 16);
    EXPECT_TRUE(out.str().empty());
}

// Each test gets a fresh window, bridge, clock and operator from the fixture and plugs its own
// Writers.
class WriterLinkTest : public ::testing::Test, public test::SimWindowFixture {};

// With one Writer, Initialize lists it, waits 3000 ms, sends one firmware request and closes the
// handle once the version lines are out.
TEST_F(WriterLinkTest, ListingFindsTheWriterWaitsAndChecksItsFirmware) {
    bridge.Plug();
    main.Initialize();
    EXPECT_EQ(main.MessageLines(),
              (std::vector<std::string>{
                  "Tav Writer Connected.",
                  "Writer 244 : Firmware Version is V3.37, Software  Version is V3.37",
                  "===== Check Firmware....OK. =====", "Step 1 --- Please assign [TYPE] "}));
    EXPECT_EQ(main.Ctl(kDeviceList).entries, (std::vector<std::string>{"Tav Writer"}));
    EXPECT_EQ(main.Ctl(kDeviceList).selection, 0);
    EXPECT_TRUE(main.Ctl(kWriterPhoto).visible);
    EXPECT_EQ(main.Ctl(kWriterPhoto).picture, "res/WriterPhto.bmp");
    EXPECT_EQ(clock.Slept(), std::chrono::milliseconds(3000));
    EXPECT_EQ(settings.WriterReady, 1);
    // The handle is closed when the check ends, so each later operation has to open the Writer
    // again.
    EXPECT_EQ(main.WriterHandle, kInvalidBridgeHandle);  // closed after the operation
    EXPECT_EQ(bridge.Writer(1)->Requests(), (std::vector<std::string>{"FC F0 F0 FF"}));
}

TEST_F(WriterLinkTest, ListingWithoutAWriterSaysSoOnlyAndWritersComeInPlugOrder) {
    main.Initialize();
    // With no Writer only the disconnected line appears, and the list has no selection (-1).
    EXPECT_EQ(main.MessageLines(), (std::vector<std::string>{link::texts::kDisconnected}));
    EXPECT_EQ(main.Ctl(kDeviceList).selection, -1);
    EXPECT_EQ(settings.WriterReady, 1);  // set by the window's start all the same

    sim::WriterOptions second;
    second.productString = "Second Writer";
    bridge.Plug();
    // Writers are listed in the order they were plugged, and a relist selects the first of them.
    bridge.Plug(second);
    main.Command(kRelist);
    EXPECT_EQ(main.Ctl(kDeviceList).entries,
              (std::vector<std::string>{"Tav Writer", "Second Writer"}));
    EXPECT_EQ(main.Ctl(kDeviceList).selection, 0);
}

// The version code is the major byte followed by the minor byte: for example 0x03 and 0x37 give
// 0x0337, shown as V3.37. Only that version with model 1 passes the check. The model alone picks
// the name prefix and the photo, and model 7 gets no name and the default photo.
TEST_F(WriterLinkTest, FirmwareRepliesGiveTheirLinesAndVersionCodes) {
    struct Case {
        std::uint8_t major, minor, model;
        std::uint16_t result;
        std::vector<std::string> lines;
        const char* photo;
    };
    const Case cases[] = {
        {0x03,
         0x37,
         1,
         0x0337,
         {"Writer 244 : Firmware Version is V3.37, Software  Version is V3.37",
          "===== Check Firmware....OK. =====", "Step 1 --- Please assign [TYPE] "},
         "res/WriterPhto.bmp"},
        {0x03,
         0x36,
         0,
         0x0336,
         {"Zavaz Eduvad : Firmware Version is V3.36, Software  Version is V3.37",
          link::texts::kIncompatible},
         "res/ZavazEduvadPhoto.bmp"},
        {0x13,
         0x4A,
         7,
         0x134A,
         {"Firmware Version is V3.4a, Software  Version is V3.37", link::texts::kIncompatible},
         "res/WriterPhto.bmp"},
    };
    for (const Case& c : cases) {
        sim::WriterOptions options;
        options.firmwareMajor = c.major;
        options.firmwareMinor = c.minor;
        options.model = c.model;
        // Each case plugs a fresh Writer and relists, so the selected entry is that Writer. It is
        // unplugged at the end so the next case starts from an empty list.
        const int id = bridge.Plug(options);
        main.Command(kRelist);
        MarkLines();
        EXPECT_EQ(main.CheckFirmware(), c.result);
        EXPECT_EQ(NewLines(), c.lines);
        EXPECT_EQ(settings.WriterModel, c.model);
        EXPECT_EQ(main.Ctl(kWriterPhoto).picture, c.photo);
        bridge.Unplug(id);
    }
}

// Open failure, no reply and a cut-short reply all return 0x0092, while a wrong reply code returns
// 0 with no line. In every case the handle ends closed and at most 3000 ms are waited.
TEST_F(WriterLinkTest, FirmwareCheckFailures) {
    struct Case {
        const char* name;
        // Switches on one fault in the simulated Writer's options before it is plugged.
        void (*fault)(sim::WriterOptions&);
        std::uint16_t result;
        std::vector<std::string> lines;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        // A Writer that cannot be opened says nothing of its firmware.
        {"open failure",
         [](sim::WriterOptions& o) { o.openFails = true; },
         0x0092,
         {link::texts::kOpenUsbFailed},
         {}},
        {"no reply",
         [](sim::WriterOptions& o) { o.noReply.code = 0xFC; },
         0x0092,
         {link::texts::kIncompatible},
         {}},
        {"wrong reply code", [](sim::WriterOptions& o) { o.wrongCode.code = 0xFC; }, 0, {}, {}},
        // A reply cut short is no reply: its missing bytes must not read as version 0.00.
        {"short reply",
         [](sim::WriterOptions& o) { o.shortReply.code = 0xFC; },
         0x0092,
         {link::texts::kIncompatible},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::WriterOptions options;
        c.fault(options);
        const int id = bridge.Plug(options);
        main.Command(kRelist);
        MarkLines();
        op.messages.clear();
        const auto before = clock.Slept();
        EXPECT_EQ(main.CheckFirmware(), c.result);
        EXPECT_EQ(NewLines(), c.lines);
        EXPECT_EQ(op.messages, c.boxes);
        // Bounds what a fault may cost, so a missing reply adds no waits beyond 3000 ms.
        EXPECT_LE(clock.Slept() - before, std::chrono::milliseconds(3000));
        EXPECT_EQ(main.WriterHandle, kInvalidBridgeHandle);
        bridge.Unplug(id);
    }
    // Nothing selected in the device list.
    main.Command(kRelist);
    MarkLines();
    op.messages.clear();
    // With every Writer unplugged the relist leaves nothing selected, so CheckFirmware returns 0,
    // adds no line and shows only the open-failure box.
    EXPECT_EQ(main.CheckFirmware(), 0);
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(op.messages, (std::vector<std::string>{link::texts::kOpenFailure}));
}

// Plug and unplug reach the window only when DeliverEvents runs. An unplug logs disconnected,
// unplugged, disconnected and hides the photo. A plug relists, waits 3000 ms and ends on the step
// 1 prompt.
TEST_F(WriterLinkTest, UnplugAndPlugReachTheWindowThroughTheBridgeEvents) {
    const int id = bridge.Plug();
    main.Initialize();
    // Flushes the arrival queued before the start, so only the unplug's lines follow MarkLines.
    bridge.DeliverEvents();  // the arrival that preceded the start
    MarkLines();
    bridge.Unplug(id);
    bridge.DeliverEvents();
    EXPECT_EQ(NewLines(),
              (std::vector<std::string>{link::texts::kDisconnected, link::texts::kUnplugged,
                                        link::texts::kDisconnected}));
    EXPECT_FALSE(main.Ctl(kWriterPhoto).visible);

    MarkLines();
    const auto before = clock.Slept();
    bridge.Plug();
    bridge.DeliverEvents();
    EXPECT_EQ(NewLines().front(), link::texts::kConnected);
    EXPECT_EQ(NewLines().back(), texts::kStep1);
    EXPECT_EQ(clock.Slept() - before, std::chrono::milliseconds(3000));
    EXPECT_TRUE(main.Ctl(kWriterPhoto).visible);
}

// The Writer is set to stay silent to one command code and to answer another with a wrong code.
// FlashStatus then fails its read, ReadChecksum is refused and RollingBank succeeds.
TEST_F(WriterLinkTest, CommandsReportWriteReadAndRefusal) {
    sim::WriterOptions options;
    options.noReply.code = 0xFE;
    options.wrongCode.code = 0xF0;
    bridge.Plug(options);
    main.Command(kRelist);
    // Opening stores the handle in the window's WriterHandle, and Close clears it again.
    link::WriterOperation op(main);
    ASSERT_TRUE(op.Opened());
    EXPECT_NE(main.WriterHandle, kInvalidBridgeHandle);
    EXPECT_EQ(op.Run(link::cmd::FlashStatus{}).status, link::ExchangeStatus::ReadFailed);
    EXPECT_EQ(op.Run(link::cmd::ReadChecksum{}).status, link::ExchangeStatus::Refused);
    EXPECT_EQ(op.Run(link::cmd::RollingBank{}).status, link::ExchangeStatus::Ok);
    link::cmd::TestMode testMode;
    testMode.deviceType = 7;
    const link::Exchange x = op.Run(testMode);
    EXPECT_TRUE(x.Ok());
    // Byte 2 of the reply carries the device type that was sent, 7 here.
    EXPECT_EQ(x.reply[2], 7);
    op.Close();
    EXPECT_EQ(main.WriterHandle, kInvalidBridgeHandle);
    // After Close a command fails at its write instead of opening the Writer again.
    EXPECT_EQ(op.Run(link::cmd::RollingBank{}).status, link::ExchangeStatus::WriteFailed);
}

}  // namespace
}  // namespace tav
