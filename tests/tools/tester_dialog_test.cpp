// The trim and tester dialog against the virtual Writer: the request bytes of each choice, the
// replies and their lines, the Writer identifier sequence, and the TestM presses.
#include "tools/tester_dialog.h"

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "support/sim_window_fixture.h"

namespace tav {
namespace {

using namespace tester_ids;
using Lines = std::vector<std::string>;
using ReplyBytes = std::vector<std::uint8_t>;

// SetUp plugs and lists one virtual Writer, which every test here reads requests from and sets
// replies on.
class TesterDialogTest : public ::testing::Test, public test::SimWindowFixture {
  protected:
    void SetUp() override { writer = &PlugAndList(); }

    // The Tester requests the Writer received.
    Lines TesterRequests() const {
        // Only requests beginning "FA " are kept, the Tester command; other traffic, such as test
        // mode, is left out.
        Lines found;
        for (const std::string& line : writer->Requests())
            if (line.rfind("FA ", 0) == 0) found.push_back(line);
        return found;
    }
    // Selects the list entry whose text matches exactly; a missing entry fails the test.
    void Choose(CTester& dlg, int id, const std::string& text) {
        const auto& entries = dlg.Ctl(id).entries;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == text) return dlg.Select(id, static_cast<int>(i));
        FAIL() << text;
    }
    // What pressing the main window's TestM does, to compare the dialog's presses with.
    struct Effects {
        // Counts of boxes shown and requests received, compared before and after to measure what
        // an action added.
        std::size_t messages, requests;
    };
    Effects Now() const { return {op.messages.size(), writer->Requests().size()}; }

    sim::VirtualWriter* writer = nullptr;
};

// The dialog's defaults: first operation, first manual item, code "0xFF" and Manual Trim checked.
// Sending them at once gives one failure box and no FA request.
TEST_F(TesterDialogTest, SendRightAfterOpeningSendsNothing) {
    CTester dlg(main);
    dlg.Open();
    EXPECT_EQ(dlg.Ctl(kOperation).selection, 0);
    EXPECT_EQ(dlg.Ctl(kManualItem).selection, 0);
    EXPECT_EQ(dlg.Text(kCode), "0xFF");
    EXPECT_TRUE(dlg.Checked(kManualTrim));
    EXPECT_EQ(dlg.BackgroundColour(), 0xC8A0A0u);
    op.messages.clear();
    dlg.Click(kSend);
    EXPECT_EQ(op.messages, Lines{"Target device failure while sending Tester command."});
    EXPECT_TRUE(TesterRequests().empty());
}

// One TestM press through the main window is measured first. Opening the dialog adds exactly that
// much, and Close adds it again, ending with kIdCancel.
TEST_F(TesterDialogTest, OpeningAndClosePressTestMAndSetRegisterDoesNot) {
    const Effects before = Now();
    main.Command(main_ids::kTestMode);
    const Effects once = Now();
    const std::size_t messages = once.messages - before.messages;
    const std::size_t requests = once.requests - before.requests;

    CTester dlg(main);
    dlg.Open();
    EXPECT_EQ(Now().messages, once.messages + messages);
    EXPECT_EQ(Now().requests, once.requests + requests);
    dlg.Click(kClose);
    EXPECT_TRUE(dlg.Ended());
    EXPECT_EQ(dlg.Result(), kIdCancel);
    EXPECT_EQ(Now().messages, once.messages + 2 * messages);
    EXPECT_EQ(Now().requests, once.requests + 2 * requests);

    // Set Register ends with kIdOk, and its box count grows only by the press that opening made.
    const Effects afterClose = Now();
    CTester other(main);
    other.Open();
    other.Click(kSetRegister);
    EXPECT_EQ(other.Result(), kIdOk);
    EXPECT_EQ(Now().messages, afterClose.messages + messages);
}

TEST_F(TesterDialogTest, EachChoiceSendsItsRequestBytes) {
    // Each row picks an operation, a trim radio, an item and edit text, with the one request
    // expected. The rows show the first byte taken from the first two characters and the second
    // from the last two: "ABC" sends AB BC, and "3c" sends 3C.
    const struct {
        const char* operation;
        int kind;  // the trim radio, 0 for the plain operations
        const char* item;
        int edit;  // the edit typed into, 0 for none
        const char* text;
        const char* request;
    } cases[] = {
        {"Vcc_OFF", 0, nullptr, 0, nullptr, "FA A1 00 00 00 00 00 00 00"},
        {"Vcc_ON", 0, nullptr, 0, nullptr, "FA A2 00 00 00 00 00 00 00"},
        {"AutoKEY", 0, nullptr, 0, nullptr, "FA AA 00 00 00 00 00 00 00"},
        {"Trim", kCpTested, nullptr, 0, nullptr, "FA B0 00 00 00 00 00 00 00"},
        {"Trim", kAutoTrim, "ALL", 0, nullptr, "FA B1 FF 00 00 00 00 00 00"},
        {"Trim", kAutoTrim, "LVD", kTarget, "3c", "FA B5 3C 00 00 00 00 00 00"},
        {"Trim", kManualTrim, "BG", kCode, "1234", "FA B9 12 34 00 00 00 00 00"},
        {"Trim", kManualTrim, "LIRC", kCode, "ABC", "FA BD AB BC 00 00 00 00 00"},
        // One character: its end reads as a digit of 255, so "5" gives (5 * 16 + 255) % 256.
        {"Trim", kManualTrim, "VREF", kCode, "5", "FA BB 4F 4F 00 00 00 00 00"},
        {"Trim", kManualTrim, "WriterID", kCode, "FFFF", "FA BE FF FF 00 00 00 00 00"},
    };
    // A fresh dialog per row keeps one row's choices out of the next.
    for (const auto& c : cases) {
        CTester dlg(main);
        dlg.Open();
        Choose(dlg, kOperation, c.operation);
        if (c.kind) dlg.Click(c.kind);
        if (c.item) Choose(dlg, c.kind == kAutoTrim ? kAutoItem : kManualItem, c.item);
        if (c.edit) dlg.Type(c.edit, c.text);
        const std::size_t before = TesterRequests().size();
        dlg.Click(kSend);
        const Lines sent = TesterRequests();
        // Exactly one FA request per Send.
        ASSERT_EQ(sent.size(), before + 1) << c.request;
        EXPECT_EQ(sent.back(), c.request);
    }
}

// An empty Target for an auto item, an empty Code for a manual one, and an identifier out of range
// each give their one box, with nothing sent.
TEST_F(TesterDialogTest, ValuesThatCannotBeSentAreRefused) {
    const struct {
        int edit;
        const char* text;
        const char* item;
        const char* message;
    } cases[] = {
        {kTarget, "", "HIRC", tester_texts::kTargetEmpty},
        {kCode, "", "BG", tester_texts::kCodeEmpty},
        {kCode, "FW99999", "WriterID", tester_texts::kWriterIdRange},
    };
    for (const auto& c : cases) {
        CTester dlg(main);
        dlg.Open();
        dlg.Type(c.edit, c.text);
        // The text is typed before the item is chosen, so choosing does not replace what was
        // typed.
        Choose(dlg, c.edit == kTarget ? kAutoItem : kManualItem, c.item);
        op.messages.clear();
        dlg.Click(kSend);
        EXPECT_EQ(op.messages, Lines{c.message}) << c.text;
        EXPECT_TRUE(TesterRequests().empty()) << c.text;
    }
}

// Typing into Target checks Auto Trim and typing into Code checks Manual Trim. Clicking CP Tested
// twice leaves it checked, so a second click never leaves no kind chosen.
TEST_F(TesterDialogTest, TypingChoosesTheTrimKindAndOneKindIsAlwaysChosen) {
    CTester dlg(main);
    dlg.Open();
    auto chosen = [&] {
        Lines kinds;
        for (int id : {kCpTested, kAutoTrim, kManualTrim})
            if (dlg.Checked(id)) kinds.push_back(dlg.Ctl(id).caption);
        return kinds;
    };
    dlg.Type(kTarget, "80");
    EXPECT_EQ(chosen(), Lines{"Auto Trim"});
    EXPECT_EQ(dlg.TargetText(), "80");
    dlg.Click(kCpTested);
    dlg.Click(kCpTested);
    EXPECT_EQ(chosen(), Lines{"CP Tested"});
    dlg.Type(kCode, "0102");
    EXPECT_EQ(chosen(), Lines{"Manual Trim"});
    EXPECT_EQ(dlg.CodeText(), "0102");
}

// Reply bytes 03 E8 make 1000: HIRC shows 100.0 KHz and VREF 1000.0 mv. Bytes 01 40 make 320,
// shown for LIRC as 32.0 KHz. For auto HIRC, 3 x 256 + 0xE8 / 10 = 768 + 23 gives 791, with byte 2
// shown as e8.
TEST_F(TesterDialogTest, RepliesAddTheirLines) {
    const struct {
        int kind;
        const char* item;
        ReplyBytes reply;
        std::string line;
    } cases[] = {
        {kManualTrim, "HIRC", {0xEA, 0x03, 0xE8}, "HIRC=100.0 KHz"},
        {kManualTrim, "VREF", {0xEA, 0x03, 0xE8}, "VREF=1000.0 mv"},
        {kManualTrim, "BG", {0xEA, 0x30, 0x39}, "BG=1234.0 mv"},  // 12345 / 10 = 1234
        {kManualTrim, "LVD", {0xEA, 0x30, 0x39}, "LVD=1234.0 mv"},
        {kManualTrim, "LIRC", {0xEA, 0x01, 0x40}, "LIRC= 32.0 KHz"},
        // Auto-trim HIRC shows its computed line: byte 1 x 256 + byte 2 / 10, and byte 2.
        {kAutoTrim, "HIRC", {0xEA, 0x03, 0xE8, 0x00}, "HIRC=791.0 KHz(e8)"},
    };
    for (const auto& c : cases) {
        CTester dlg(main);
        dlg.Open();
        dlg.Click(c.kind);
        Choose(dlg, c.kind == kAutoTrim ? kAutoItem : kManualItem, c.item);
        const int list = c.kind == kAutoTrim ? kAutoItem : kManualItem;
        // The reply is keyed by the request code, the list's first code plus the selection: manual
        // items count from 0xB8 and auto items from 0xB1.
        const int first = c.kind == kAutoTrim ? 0xB1 : 0xB8;
        const auto code = static_cast<std::uint8_t>(first + dlg.Ctl(list).selection);
        writer->MutableOptions().testerReplies = {{code, c.reply}};
        MarkLines();
        op.messages.clear();
        dlg.Click(kSend);
        EXPECT_EQ(NewLines(), Lines{c.line}) << c.item;
        EXPECT_TRUE(op.messages.empty()) << c.item;
    }
}

// For Vcc_ON, EA 00 00 passes silently. A nonzero second byte or a first byte other than EA gives
// the Tester failure box. A short reply or none gives a read failure naming the Tester or the
// item. No row adds a line, and LastSendOk is true only where no box appears.
TEST_F(TesterDialogTest, FailedRepliesAreReported) {
    const std::string fail = tester_texts::kTesterFail;
    const struct {
        const char* operation;
        const char* item;                 // manual trim item, or null
        std::optional<ReplyBytes> reply;  // none: the Writer does not answer
        std::string message;              // empty: nothing
    } cases[] = {
        {"Vcc_ON", nullptr, ReplyBytes{0xEA, 0x00, 0x00}, ""},
        {"Vcc_ON", nullptr, ReplyBytes{0xEA, 0x01, 0x00}, fail},
        {"Vcc_ON", nullptr, ReplyBytes{0xEB, 0x00, 0x00}, fail},
        {"Vcc_ON", nullptr, ReplyBytes{0xEA, 0x00}, "Fail reading Tester result."},
        {"Vcc_ON", nullptr, std::nullopt, "Fail reading Tester result."},
        {"Trim", "BG", std::nullopt, "Fail reading MANUALTRIM_BG result."},
        {"Trim", "HIRC", std::nullopt, "Fail reading MANUALTRIM_HIRC result."},
        {"Trim", "VREF", std::nullopt, "Fail reading MANUALTRIM_VREF result."},
        {"Trim", "LVD", std::nullopt, "Fail reading MANUALTRIM_LVD result."},
        {"Trim", "LIRC", std::nullopt, "Fail reading MANUALTRIM_LIRC result."},
        {"Trim", "WriterID", std::nullopt, "Fail reading MANUALTRIM_WtrID result."},
        {"Trim", "BG", ReplyBytes{0x00, 0x30, 0x39}, fail},
    };
    for (const auto& c : cases) {
        CTester dlg(main);
        dlg.Open();
        Choose(dlg, kOperation, c.operation);
        if (c.item) Choose(dlg, kManualItem, c.item);
        dlg.Type(kCode, "0102");
        const std::uint8_t code =
            c.item ? static_cast<std::uint8_t>(0xB8 + dlg.Ctl(kManualItem).selection) : 0xA2;
        writer->MutableOptions().testerReplies.clear();
        // Both fault settings are reset each row, so a silent Writer from one row does not carry
        // into the next.
        writer->MutableOptions().noReply.code = sim::CommandFault::kNone;
        if (c.reply)
            writer->MutableOptions().testerReplies[code] = *c.reply;
        else
            writer->MutableOptions().noReply.code = 0xFA;
        MarkLines();
        op.messages.clear();
        dlg.Click(kSend);
        EXPECT_EQ(op.messages, c.message.empty() ? Lines{} : Lines{c.message})
            << c.operation << " " << (c.item ? c.item : "");
        EXPECT_EQ(dlg.LastSendOk(), c.message.empty()) << c.operation;
        EXPECT_TRUE(NewLines().empty());
    }
    // Reset here so the auto-trim check below gets a reply at all.
    writer->MutableOptions().noReply.code = sim::CommandFault::kNone;

    CTester dlg(main);
    dlg.Open();
    dlg.Click(kAutoTrim);
    Choose(dlg, kAutoItem, "HIRC");
    // Auto HIRC passes with four reply bytes, as in the replies test, so three are read as a
    // failure.
    writer->MutableOptions().testerReplies = {{0xB3, {0xEA, 0x03, 0xE8}}};  // one byte short
    op.messages.clear();
    dlg.Click(kSend);
    EXPECT_EQ(op.messages, Lines{"Fail reading AUTOTRIM_HIRC result."});
}

// "FW00300" sends 300 = 0x012C as 01 2C, and the field then shows "chk-0000". The next Send sends
// 00 00, reports the identifier as checked and sets the field to "FFFF". The one after sends FF FF
// and reports the identifier removed.
TEST_F(TesterDialogTest, WriterIdIsWrittenCheckedAndRemoved) {
    CTester dlg(main);
    dlg.Open();
    Choose(dlg, kManualItem, "WriterID");
    dlg.Type(kCode, "FW00300");
    MarkLines();
    dlg.Click(kSend);
    EXPECT_EQ(TesterRequests().back(), "FA BE 01 2C 00 00 00 00 00");
    EXPECT_EQ(dlg.Text(kCode), "chk-0000");
    EXPECT_EQ(NewLines(), Lines{"WtrID=  300    (0x 12C)"});

    MarkLines();
    dlg.Click(kSend);
    EXPECT_EQ(TesterRequests().back(), "FA BE 00 00 00 00 00 00 00");
    EXPECT_EQ(NewLines(), Lines{"Checked WtrID=  300    (0x 12C)"});
    EXPECT_EQ(dlg.Text(kCode), "FFFF");

    MarkLines();
    dlg.Click(kSend);
    EXPECT_EQ(TesterRequests().back(), "FA BE FF FF 00 00 00 00 00");
    EXPECT_EQ(NewLines(), Lines{"WtrID=65535    (0xFFFF), => WtrID Removed"});
}

// A Writer that cannot be opened is told; an identifier that was never sent is not checked
// as written by the next Send.
TEST_F(TesterDialogTest, AWriterThatCannotBeOpenedIsToldAndChangesNothing) {
    // A Writer that fails to open is told by a line, not a box. Nothing is sent, and the code
    // field keeps "FW00300" rather than moving on to "chk-0000".
    writer->MutableOptions().openFails = true;
    CTester dlg(main);
    dlg.Open();
    Choose(dlg, kManualItem, "WriterID");
    dlg.Type(kCode, "FW00300");
    op.messages.clear();
    MarkLines();
    dlg.Click(kSend);
    EXPECT_FALSE(dlg.LastSendOk());
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(NewLines(), Lines{"!!! Open USB connection failed. "});
    EXPECT_TRUE(TesterRequests().empty());
    EXPECT_EQ(dlg.Text(kCode), "FW00300");
    EXPECT_EQ(dlg.CodeText(), "FW00300");
}

}  // namespace
}  // namespace tav
