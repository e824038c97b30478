/*
 * Tests readback::ReadIc and readback::ReadOtp against virtual Writers plugged into the simulated
 * main window. The fixture starts as a KR3579 at StepState 2 and can switch to a VT8370. ReadIc
 * asks for confirmation, reads the code memory and, for KR types, the info block into files in the
 * User folder, then opens the read dialog and sets the result picture and the progress bar. Tests
 * that need a new Writer per pass plug it through the bridge, relist and unplug it at the end of
 * the pass.
 */
#include "readback/read_ic.h"

#include <gtest/gtest.h>

#include "readback/read_dlg.h"
#include "readback/readback_texts.h"
#include "support/sim_window_fixture.h"

namespace tav {
namespace {

using namespace main_ids;
namespace texts = readback::texts;
using Bytes = std::vector<std::uint8_t>;

// i × 7 + 1 taken modulo 256, so neighbouring bytes differ and a dropped or shifted byte changes
// the file.
Bytes Pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

class ReadIcTest : public ::testing::Test, public test::SimWindowFixture {
  protected:
    void SetUp() override { Kr(); }
    // Also sets StepState to 2, which Vt leaves as it was, so a test can switch between the two
    // types.
    void Kr() {
        settings.gDeviceType = 7;
        settings.ProductName = "KR3579";
        settings.gRomSize = 0x4000;
        settings.gInfoSize = 256;
        settings.StepState = 2;
    }
    void Vt() {
        settings.gDeviceType = 25;
        settings.ProductName = "VT8370";
        settings.gRomSize = 0x10000;
        settings.gInfoSize = 0;
    }
    // The log lines and messages from plugging and listing are set aside, so the checks see only
    // what the read adds.
    sim::VirtualWriter& Plug(sim::WriterOptions options = {}) {
        sim::VirtualWriter& writer = PlugAndList(std::move(options));
        MarkLines();
        op.messages.clear();
        return writer;
    }
    Bytes File(const char* name) const {
        const auto raw = test::ReadBytes(dir / "User" / name);
        return Bytes(raw.begin(), raw.end());
    }
    bool Exists(const char* name) const { return std::filesystem::exists(dir / "User" / name); }
    // The viewer counts as shown once the read dialog's template has been opened through the
    // operator.
    bool ViewerShown() const {
        return std::count(op.opened.begin(), op.opened.end(), read_ids::kTemplate) > 0;
    }
    const std::string& Picture() const { return main.Ctl(kResultPicture).picture; }
};

TEST_F(ReadIcTest, ReadsCodeAndInfoAndShowsThem) {
    sim::WriterOptions options;
    options.chipMemory = Pattern(0x4000);
    options.infoBlock = Pattern(256);
    sim::VirtualWriter& writer = Plug(options);
    EXPECT_TRUE(readback::ReadIc(main));
    EXPECT_EQ(File(texts::kCodeFile), options.chipMemory);
    EXPECT_EQ(File(texts::kInfoFile), options.infoBlock);
    EXPECT_TRUE(ViewerShown());
    EXPECT_EQ(Picture(), texts::kPassPicture);
    // The confirmation is the only question asked.
    EXPECT_EQ(op.questions, std::vector<std::string>{texts::kDownloadCorrectInfo});
    EXPECT_TRUE(Has(NewLines(), texts::kCodeReadOk));
    EXPECT_TRUE(Has(NewLines(), texts::kInfoReadOk));
    // The read commands fill their unused bytes with 0xFF.
    EXPECT_TRUE(Has(writer.Requests(), "F3 F0 F0 FF FF FF FF FF FF"));
    EXPECT_TRUE(Has(writer.Requests(), "F6 F0 F0 FF FF FF FF FF FF"));
    // The bar ends at 100 and the read-back flag is cleared after a successful read.
    EXPECT_EQ(main.Ctl(kProgress).position, 100);
    EXPECT_EQ(settings.ReadBackActive, 0);
}

TEST_F(ReadIcTest, TheProgressBarMovesPacketByPacket) {
    Vt();
    sim::WriterOptions options;
    options.chipMemory = Pattern(0x10000);
    Plug(options);
    std::vector<int> positions;
    // Records the bar's position at each window change, skipping repeats, so positions holds its
    // distinct steps in order.
    main.SetChangeListener([&] {
        const int p = main.Ctl(kProgress).position;
        if (positions.empty() || positions.back() != p) positions.push_back(p);
    });
    ASSERT_TRUE(readback::ReadOtp(main));
    main.SetChangeListener({});
    // 0, then one step per 512-byte packet up to 100.
    ASSERT_GE(positions.size(), 100u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 100);
}

TEST_F(ReadIcTest, PacketsOfOddSizesAndShortReadsMakeTheWholeFile) {
    for (std::size_t limit : {std::size_t{0}, std::size_t{100}}) {
        SCOPED_TRACE(limit);
        sim::WriterOptions options;
        options.chipMemory = Pattern(513);  // 512 bytes, then 1
        options.packetLimit = limit;
        // Each limit gets its own Writer, listed anew and unplugged at the end of the pass.
        const int id = bridge.Plug(options);
        main.Command(kRelist);
        EXPECT_TRUE(readback::ReadOtp(main));
        EXPECT_EQ(File(texts::kCodeFile), options.chipMemory);
        bridge.Unplug(id);
    }
}

TEST_F(ReadIcTest, AnEmptyChipReadIsAFailureWithoutViewer) {
    sim::WriterOptions options;
    options.chipMemory = Pattern(0x4000);
    // The Writer answers the code read with no bytes at all.
    options.readSize = 0;
    Plug(options);
    EXPECT_FALSE(readback::ReadIc(main));
    // The zero-length file is reported, followed by the kDownloadCorrectInfo text as a message,
    // and no empty code file is left behind.
    EXPECT_EQ(op.messages, (std::vector<std::string>{"File has 0 length:\niChipNVM.BIN",
                                                     texts::kDownloadCorrectInfo}));
    EXPECT_FALSE(ViewerShown());
    EXPECT_FALSE(Exists(texts::kCodeFile));
    EXPECT_EQ(settings.LastCommandOk, 0);
    EXPECT_EQ(Picture(), texts::kFailPicture);
}

TEST_F(ReadIcTest, FlashStatusShortcutsGiveUniformFilesWithoutReading) {
    for (std::uint8_t status : {std::uint8_t{0xAA}, std::uint8_t{0xA5}}) {
        SCOPED_TRACE(int(status));
        sim::WriterOptions options;
        options.chipMemory = Pattern(0x4000);
        options.flashStatus = status;
        const int id = bridge.Plug(options);
        main.Command(kRelist);
        MarkLines();
        EXPECT_TRUE(readback::ReadOtp(main));
        // 0xAA gives a file of 0xFF and 0xA5 one of 0x00, each 0x4000 bytes, with no F3 read sent
        // and "52" as the last request.
        EXPECT_EQ(File(texts::kCodeFile), Bytes(0x4000, status == 0xAA ? 0xFF : 0x00));
        const auto& requests = bridge.Writer(id)->Requests();
        EXPECT_FALSE(std::any_of(requests.begin(), requests.end(),
                                 [](const std::string& r) { return r.rfind("F3", 0) == 0; }));
        EXPECT_EQ(requests.back(), "52");
        EXPECT_TRUE(Has(NewLines(), texts::kFlashShortcutOk));
        bridge.Unplug(id);
    }
}

// Guards against a pass command the Writer did not take being passed over: the read fails
// with one message, no success line and no viewer.
TEST_F(ReadIcTest, APassCommandThatCannotBeSentFailsTheShortcut) {
    // Every write of the 0x52 command fails, for both read functions and both shortcut statuses.
    bridge.failWritesOf = 0x52;
    for (bool (*read)(CMainDlg&) : {&readback::ReadOtp, &readback::ReadIc}) {
        for (std::uint8_t status : {std::uint8_t{0xAA}, std::uint8_t{0xA5}}) {
            SCOPED_TRACE(int(status));
            sim::WriterOptions options;
            options.flashStatus = status;
            const int id = bridge.Plug(options);
            main.Command(kRelist);
            MarkLines();
            op.messages.clear();
            op.opened.clear();
            EXPECT_FALSE(read(main));
            EXPECT_EQ(op.messages, std::vector<std::string>{texts::kPassSendFailure});
            EXPECT_FALSE(Has(NewLines(), texts::kFlashShortcutOk));
            EXPECT_FALSE(ViewerShown());
            EXPECT_EQ(Picture(), texts::kFailPicture);
            bridge.Unplug(id);
        }
    }
}

TEST_F(ReadIcTest, AReadNeverLeavesAnInfoBlockOfAnotherChip) {
    for (bool vt : {false, true}) {
        SCOPED_TRACE(vt);
        if (vt) Vt();
        // A stale info file is planted before each read; the read must remove it.
        test::WriteFile(dir / "User" / texts::kInfoFile, "stale");
        sim::WriterOptions options;
        // Sized after Vt() has run, so the second pass gets 0x10000 bytes.
        options.chipMemory = Pattern(settings.gRomSize);
        const int id = bridge.Plug(options);
        main.Command(kRelist);
        EXPECT_TRUE(readback::ReadOtp(main));
        EXPECT_FALSE(Exists(texts::kInfoFile));
        bridge.Unplug(id);
    }
}

TEST_F(ReadIcTest, ReadIcOnAVtTypeReadsNoInfoBlock) {
    Vt();
    sim::WriterOptions options;
    options.chipMemory = Pattern(0x10000);
    sim::VirtualWriter& writer = Plug(options);
    EXPECT_TRUE(readback::ReadIc(main));
    // No request starts with F6, the info read command.
    for (const std::string& r : writer.Requests()) EXPECT_NE(r.rfind("F6", 0), 0u) << r;
    EXPECT_TRUE(ViewerShown());
}

TEST_F(ReadIcTest, ACancelledConfirmationEndsSilently) {
    sim::VirtualWriter& writer = Plug();
    // Counted after Plug, so only requests the read itself sends are compared.
    const std::size_t requests = writer.Requests().size();
    op.answers = {false};
    EXPECT_FALSE(readback::ReadIc(main));
    EXPECT_EQ(settings.ReadDone, 0);
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(writer.Requests().size(), requests);
}

TEST_F(ReadIcTest, AFailedTestModeNamesItsReason) {
    struct Case {
        bool vt;
        std::uint8_t status;
        std::uint8_t typeCfg;
        const char* box;
    } const cases[] = {
        {false, 1, 0xFF, texts::kDownloadCorrectInfo},
        {true, 7, 0x7F, texts::kOcdPassword},
        {true, 8, 0x7F, texts::kOcdDisable},
        {true, 9, 0x7F, texts::kBlPassword},
        {true, 3, 0x7F, texts::kDownloadCorrectInfo},
        {true, 7, 0xFF, texts::kBootloaderMismatch},  // programmed through the bootloader
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Kr() also puts StepState back to 2, and the protection state is cleared on each pass.
        c.vt ? Vt() : Kr();
        settings.gTypeCfg = c.typeCfg;
        settings.ProtectionState = 0;
        sim::WriterOptions options;
        options.testModeStatus = c.status;
        const int id = bridge.Plug(options);
        main.Command(kRelist);
        op.messages.clear();
        op.opened.clear();
        EXPECT_FALSE(readback::ReadIc(main));
        EXPECT_EQ(op.messages, std::vector<std::string>{c.box});
        EXPECT_FALSE(ViewerShown());
        EXPECT_EQ(Picture(), texts::kFailPicture);
        bridge.Unplug(id);
    }
}

TEST_F(ReadIcTest, ABrokenOffReadIsNotShownAsTheChip) {
    // The Writer that cannot be opened, and the code memory that stops half way.
    sim::WriterOptions closed;
    closed.openFails = true;
    sim::WriterOptions cut;
    cut.chipMemory = Pattern(0x4000);
    // The reply to the F3 command is cut short.
    cut.shortReply.code = 0xF3;
    for (const sim::WriterOptions& options : {closed, cut}) {
        const int id = bridge.Plug(options);
        main.Command(kRelist);
        op.messages.clear();
        op.opened.clear();
        EXPECT_FALSE(readback::ReadIc(main));
        EXPECT_FALSE(ViewerShown());
        EXPECT_EQ(Picture(), texts::kFailPicture);
        bridge.Unplug(id);
    }
    // Messages are cleared on each pass, so only the cut-off read's message remains here.
    EXPECT_EQ(op.messages,
              std::vector<std::string>{"Failed reading file packet from target device."});
}

TEST_F(ReadIcTest, NothingHappensBeforeATypeIsSet) {
    Plug();
    // StepState 0 means no type is set: the read stops before asking for confirmation.
    settings.StepState = 0;
    EXPECT_FALSE(readback::ReadIc(main));
    EXPECT_EQ(op.messages, std::vector<std::string>{"Please assign [Type]"});
    EXPECT_TRUE(op.questions.empty());
}

}  // namespace
}  // namespace tav
