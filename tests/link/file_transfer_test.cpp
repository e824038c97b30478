/*
 * Drives Tx Board and Rx Board against virtual Writers and checks what reaches them and what the
 * operator sees. FileTransferTest plugs a recording Writer and then clears earlier lines and
 * message boxes, so each check sees only the transfer's own output. FaultyWriteBridge and
 * FaultyWriteWindow break the write of one chosen request, which shows the message each failed
 * exchange reports. A simulated clock measures waiting without real delays.
 */
#include <gtest/gtest.h>

#include "common/cformat.h"
#include "link/link_texts.h"
#include "support/sim_window_fixture.h"

namespace tav {
namespace {

using namespace main_ids;
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    // Each byte is i*7+1 modulo 256, so index 37 gives 260, stored as 4. A shifted or dropped byte
    // therefore shows in comparisons.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Converts the bytes read back into the uint8_t vectors that the tests compare against.
Bytes Recorded(const std::filesystem::path& path) {
    const auto raw = test::ReadBytes(path);
    return Bytes(raw.begin(), raw.end());
}

class FileTransferTest : public ::testing::Test, public test::SimWindowFixture {
  protected:
    // A KR35XX type, whose transfer image is iH16_KR35XX.BIN.
    void SetUp() override {
        settings.gDeviceType = 2;
        settings.ProductName = "KR3547";
        // With ProgramPath set, a failure in the test below can only come from the transfer image.
        main.ProgramPath = "/home/op/program.h16";
    }
    // The options arrive by value, so recordDir is set on a copy and not on the caller's.
    sim::VirtualWriter& Plug(sim::WriterOptions options = {}) {
        options.recordDir = dir / "record";
        sim::VirtualWriter& writer = PlugAndList(std::move(options));
        MarkLines();
        op.messages.clear();
        return writer;
    }
    void Image(const Bytes& bytes) { WriteBytes(dir / "User" / "iH16_KR35XX.BIN", bytes); }
};

TEST_F(FileTransferTest, FilesGoOverInPaddedBlocksByteForByte) {
    // The sizes cover an empty image, one byte past a 512-byte block, and an exact multiple of
    // 512.
    for (std::size_t size : {std::size_t{0}, std::size_t{513}, std::size_t{128 * 1024}}) {
        SCOPED_TRACE(size);
        // Clearing the record folder keeps an earlier size's recording out of this comparison.
        std::filesystem::remove_all(dir / "record");
        sim::VirtualWriter& writer = Plug();
        const Bytes file = Pattern(size);
        Image(file);
        EXPECT_TRUE(main.TxBoard());

        // Rounds up to whole 512-byte blocks filled with zero bytes: 513 becomes 1024, and 0 stays
        // 0.
        const std::size_t padded = (size + 511) / 512 * 512;
        Bytes expected = file;
        expected.resize(padded, 0x00);
        EXPECT_EQ(Recorded(dir / "record" / "image.bin"), expected);
        // The size request is 0x01 followed by the padded size in three little-endian bytes: 1024
        // gives 01 00 04 00 and 131072 gives 01 00 00 02. The FC F0 F0 FF line before it is the
        // firmware check.
        const std::string sizeLine = Format("01 %02X %02X %02X", unsigned(padded & 0xFF),
                                            unsigned(padded >> 8 & 0xFF), unsigned(padded >> 16));
        EXPECT_EQ(test::ReadFile(dir / "record" / "requests.log"),
                  "FC F0 F0 FF\n" + sizeLine + "\n");
        EXPECT_EQ(writer.Config1().size(), 64u);
        EXPECT_EQ(writer.Config2().size(), 64u);
        EXPECT_EQ(NewLines(),
                  (std::vector<std::string>{link::texts::kConfigOk, link::texts::kTxOk}));
        EXPECT_TRUE(op.messages.empty());
        // An empty image sends no block, so progress stays at 0.
        EXPECT_EQ(main.Ctl(kProgress).position, size ? 100 : 0);
        // The Writer handle is reset after the transfer, so the next size starts from a closed
        // handle.
        EXPECT_EQ(main.WriterHandle, kInvalidBridgeHandle);
        bridge.Unplug(bridge.Plugged().front());
    }
}

TEST_F(FileTransferTest, TypesWithoutAnImageFailAsUnopenable) {
    Plug();
    settings.gDeviceType = 1;  // no transfer image
    settings.ProductName = "KR5547";
    EXPECT_FALSE(main.TxBoard());
    // The message names what is missing, not the program file, which is there.
    EXPECT_EQ(op.messages,
              (std::vector<std::string>{"Failed opening file:\nno transfer image for KR5547"}));
    // A single recorded request means the failure came before the configuration block or the size
    // was sent.
    EXPECT_TRUE(bridge.WriterAt(0)->Requests().size() == 1);  // only the firmware check
}

// Guards against an image read through a stream: a FIFO hung the transfer, a folder was sent.
TEST_F(FileTransferTest, AnImageThatIsNoFileIsRefusedBeforeTheWriterIsTold) {
    for (const test::NotAFile kind : {test::NotAFile::Folder, test::NotAFile::Fifo}) {
        SCOPED_TRACE(test::Name(kind));
        std::filesystem::remove_all(dir / "User");
        const std::filesystem::path image = dir / "User" / "iH16_KR35XX.BIN";
        // The User folder was emptied first, so each kind is planted on a clean path.
        test::Plant(image, kind);
        Plug();
        EXPECT_FALSE(main.TxBoard());
        EXPECT_EQ(op.messages, (std::vector<std::string>{"Cannot read " + image.string() +
                                                         ": not a regular file"}));
        EXPECT_EQ(bridge.WriterAt(0)->Requests().size(), 1u);  // only the firmware check
        EXPECT_TRUE(NewLines().empty());
        bridge.Unplug(bridge.Plugged().front());
    }
}

TEST_F(FileTransferTest, FaultsEndWithTheFailureMessageAndNoSuccessLine) {
    struct Case {
        const char* name;
        void (*fault)(sim::WriterOptions&);
        std::vector<std::string> boxes;
    };
    // An unplug after two blocks fails only the data. Endless non-acknowledge bytes fail the
    // configuration and then the data as well, which gives two boxes.
    const Case cases[] = {
        {"unplugged after two blocks",
         [](sim::WriterOptions& o) { o.unplugAfterBlocks = 2; },
         {link::texts::kFileDataFailure}},
        {"endless non-acknowledge bytes",
         [](sim::WriterOptions& o) { o.endlessNak = true; },
         {link::texts::kConfigFailure, link::texts::kFileDataFailure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::WriterOptions options;
        c.fault(options);
        Plug(options);
        Image(Pattern(128 * 1024));
        const auto start = clock.Slept();
        EXPECT_FALSE(main.TxBoard());
        EXPECT_EQ(op.messages, c.boxes);
        for (const std::string& line : NewLines()) EXPECT_NE(line, link::texts::kTxOk);
        // The 30-second bound on simulated sleep shows that neither failure keeps the transfer
        // waiting without end.
        EXPECT_LE(clock.Slept() - start, std::chrono::milliseconds(30000));
        EXPECT_EQ(main.WriterHandle, kInvalidBridgeHandle);
        for (int id : bridge.Plugged()) bridge.Unplug(id);
    }
}

TEST_F(FileTransferTest, NoWriterAndOpenFailure) {
    // Relisting with no Writer plugged marks the device missing, and Tx Board then reports the
    // disconnection as a message line.
    main.Command(kRelist);
    EXPECT_FALSE(main.TxBoard());
    EXPECT_EQ(main.MessageLines().back(), link::texts::kDisconnected);
    EXPECT_EQ(settings.DeviceMissing, 1);

    sim::WriterOptions options;
    options.openFails = true;
    Plug(options);
    Image(Pattern(10));
    // The open failure is told, not passed over in silence.
    for (bool (*run)(CMainDlg&) :
         {+[](CMainDlg& m) { return m.TxBoard(); }, +[](CMainDlg& m) { return m.RxBoard(); }}) {
        MarkLines();
        EXPECT_FALSE(run(main));
        // The open failure appears as a line, not as a message box.
        EXPECT_EQ(NewLines(), std::vector<std::string>{link::texts::kOpenUsbFailed});
        EXPECT_TRUE(op.messages.empty());
    }
}

TEST_F(FileTransferTest, APasswordBlockThatCannotFitIsRefusedBeforeAnythingIsSent) {
    // Guards the 64-byte configuration message against a block longer than 60 bytes.
    Plug();
    Image(Pattern(600));
    settings.ParamBlockLength = 61;
    EXPECT_FALSE(main.TxBoard());
    // A 61-byte block is one byte more than the 60 left after the message's four leading bytes,
    // and only the firmware check was sent before the refusal.
    EXPECT_EQ(op.messages, (std::vector<std::string>{link::texts::kConfigFailure}));
    EXPECT_EQ(bridge.WriterAt(0)->Requests().size(), 1u);  // only the firmware check
}

TEST_F(FileTransferTest, RxBoardWritesTheWritersBufferToUser) {
    for (std::size_t size : {std::size_t{0}, std::size_t{512}, std::size_t{513}}) {
        SCOPED_TRACE(size);
        sim::VirtualWriter& writer = Plug();
        // PresetBuffer sets what the Writer returns. Sizes 0, 512 and 513 cover empty, one full
        // block and one byte over.
        writer.PresetBuffer(Pattern(size));
        const bool ok = main.RxBoard();
        EXPECT_TRUE(ok);
        const Bytes received = Recorded(dir / "User" / "iWterFh.BIN");
        EXPECT_EQ(received, Pattern(size));
        EXPECT_EQ(NewLines(), (std::vector<std::string>{link::texts::kRxOk}));
        // An empty read still succeeds and logs kRxOk, but it also raises a box that names the
        // empty file.
        if (size == 0) {
            EXPECT_EQ(op.messages, (std::vector<std::string>{"File has 0 length:\niWterFh.BIN"}));
        } else {
            EXPECT_TRUE(op.messages.empty());
        }
        bridge.Unplug(bridge.Plugged().front());
    }
}

TEST_F(FileTransferTest, RxBoardGivesUpAfterAFailedPacket) {
    sim::WriterOptions options;
    // 0x00 is the read request's code, so this is the reply that gets cut short.
    options.shortReply.code = 0x00;  // the size, then only half the data
    Plug(options).PresetBuffer(Pattern(2048));
    const auto start = clock.Slept();
    EXPECT_FALSE(main.RxBoard());
    EXPECT_EQ(op.messages, (std::vector<std::string>{link::texts::kPacketFailure}));
    EXPECT_TRUE(NewLines().empty());
    // The 1024 bytes that did arrive are still written to the file.
    EXPECT_EQ(Recorded(dir / "User" / "iWterFh.BIN"), Bytes(Pattern(1024)));
    EXPECT_EQ(clock.Slept() - start, std::chrono::milliseconds(3000));  // one timeout, no retry
}

// A virtual Writer whose bridge fails one 4-byte request's write, or sends it one byte short.
class FaultyWriteBridge : public sim::VirtualBridge {
  public:
    // -1 never matches, because a request code comes from a single byte, 0..255.
    int failCode = -1, shortCode = -1;
    BridgeStatus Write(BridgeHandle handle, const std::uint8_t* buffer, std::uint32_t size,
                       std::uint32_t& written) override {
        // Only 4-byte writes are treated as requests, and their first byte is the code. Other
        // writes get -1 and pass through unchanged.
        const int code = size == 4 ? buffer[0] : -1;
        if (code == failCode) {
            // The failed write is never forwarded, so the virtual Writer does not see the request.
            written = 0;
            return kWriteTimeout;
        }
        const BridgeStatus status = VirtualBridge::Write(handle, buffer, size, written);
        // The short case forwards the whole request but reports one byte fewer. Only the sender's
        // check of written can notice it.
        if (code == shortCode) written = size - 1;
        return status;
    }
};

// FaultyWriteBridge is listed first among the bases, so it is fully built before MainWindowFixture
// receives this as its bridge.
struct FaultyWriteWindow : FaultyWriteBridge, test::MainWindowFixture {
    FaultyWriteWindow() : test::MainWindowFixture(this) {
        SetClock(&clock);
        std::filesystem::create_directories(dir / "User");
        settings.gDeviceType = 2;
        settings.ProductName = "KR3547";
        // 600 bytes of 0x5A pad to two 512-byte blocks.
        WriteBytes(dir / "User" / "iH16_KR35XX.BIN", Bytes(600, 0x5A));
    }
};

TEST(TransferFailures, EachFailedExchangeShowsItsOwnMessageAndNoSuccessLine) {
    struct Case {
        const char* name;
        int failCode, shortCode, noReplyCode;
        bool (*run)(CMainDlg&);
        std::vector<std::string> boxes;
    };
    const auto tx = [](CMainDlg& main) { return main.TxBoard(); };
    const auto rx = [](CMainDlg& main) { return main.RxBoard(); };
    const std::string empty = "File has 0 length:\niWterFh.BIN";
    const Case cases[] = {
        {"size message not written", 0x01, -1, -1, tx, {link::texts::kSizeWriteFailure}},
        {"size message short", -1, 0x01, -1, tx, {link::texts::kSizeWriteIncomplete}},
        {"read request not written", 0x00, -1, -1, rx, {link::texts::kReadRequestFailure, empty}},
        {"no size reply", -1, -1, 0x00, rx, {link::texts::kReadSizeFailure, empty}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyWriteWindow w;
        sim::WriterOptions options;
        options.noReply.code = c.noReplyCode;
        // noReply is fixed when the Writer is plugged. failCode and shortCode are set only after
        // the relist, so the listing's own requests go through.
        const int id = w.Plug(options);
        w.main.Command(kRelist);
        const std::size_t listed = w.main.MessageLines().size();
        w.failCode = c.failCode;
        w.shortCode = c.shortCode;
        EXPECT_FALSE(c.run(w.main));
        EXPECT_EQ(w.op.messages, c.boxes);
        EXPECT_EQ(w.main.MessageLines().size(), listed);  // no success line
        // An empty Config1 shows that nothing was sent after the failed exchange.
        EXPECT_TRUE(w.Writer(id)->Config1().empty());     // nothing followed the failure
        EXPECT_EQ(w.main.WriterHandle, kInvalidBridgeHandle);
    }
}

TEST(TransferFailures, AFirmwareRequestThatCannotBeWrittenIsNotCalledIncompatible) {
    FaultyWriteWindow w;
    w.Plug();
    w.main.Command(kRelist);
    const std::size_t listed = w.main.MessageLines().size();
    // 0xFC is the firmware request, the first line of requests.log in the transfer test above.
    w.failCode = 0xFC;
    EXPECT_EQ(w.main.CheckFirmware(), 0);
    EXPECT_EQ(w.op.messages, (std::vector<std::string>{link::texts::kFwVerSendFailure}));
    // CheckFirmware returns 0 with a send-failure box, not an incompatibility one, and adds no
    // line.
    EXPECT_EQ(w.main.MessageLines().size(), listed);
}

}  // namespace
}  // namespace tav
