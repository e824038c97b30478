/*
 * Drives CSecurity through the main-window fixture. Each test sets the session's device type,
 * product name and type-configuration bits, opens the dialog, types into its edits and clicks OK.
 * It then reads back the operator messages recorded in op, whether the dialog ended, and what OK
 * wrote into settings. The rows shown follow the device family and the option bits. OK either
 * refuses with a message and stays open, or stores the converted password, keys and parameter
 * block and ends.
 */
#include "config/security_dialog.h"

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

using namespace security_ids;
namespace st = security_texts;

// Fixture: main is the main window, settings its session and op the recorded operator side
// (messages, questions, answers, opened dialogs and scripts).
class SecurityTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    // Each test starts from an initialised main window.
    void SetUp() override { main.Initialize(); }

    // A KR type with a password block.
    CSecurity OpenKr() {
        settings.gDeviceType = 0x05;
        settings.ProductName = "KR3548";
        return CSecurity(main, CSecurity::Placement::BesideMainWindow);
    }
    // Copies only the first ParamBlockLength bytes of ParamBlock, the part that OK wrote.
    std::vector<std::uint8_t> Block() const {
        return {settings.ParamBlock.begin(),
                settings.ParamBlock.begin() + settings.ParamBlockLength};
    }
};

TEST_F(SecurityTest, RowsShownByTypeAndOptionBits) {
    settings.gDeviceType = 0x05;
    CSecurity kr(main, CSecurity::Placement::BesideMainWindow);
    kr.Open();
    for (int id : {kPnsa, kPcsa, kPassword, kHexMark3}) EXPECT_TRUE(kr.Ctl(id).visible) << id;
    for (int id : {kBlPassword, kE16Key, kAppKey, kCustomerId, kWriterId, kIcQuantity})
        EXPECT_FALSE(kr.Ctl(id).visible) << id;
    // After a KR dialog opens, the hidden writer ID and IC quantity read 0xFFFF and 0xFFFFFF.
    EXPECT_EQ(settings.WriterId, 0xFFFF);
    EXPECT_EQ(settings.IcQuantity, 0xFFFFFF);

    settings.gDeviceType = 0x1B;
    settings.ProductName = "VT8372";
    settings.gTypeCfg = 0xDE;  // e16 key and OCD password on
    settings.E16KeyText = "3C5A3C5A3C5A3C5A3C5A3C5A3C5A3C5A";
    settings.OcdPasswordText = "00112233445566778899AABBCCDDEEFF";
    CSecurity vt(main, CSecurity::Placement::OverTypeDialog);
    vt.Open();
    EXPECT_TRUE(vt.Ctl(kE16Key).visible);
    EXPECT_TRUE(vt.Ctl(kOcdPassword).visible);
    EXPECT_FALSE(vt.Ctl(kBlPassword).visible);
    EXPECT_FALSE(vt.Ctl(kPnsa).visible);
    EXPECT_EQ(vt.Text(kE16Key), "");  // the default key is not shown
    EXPECT_EQ(vt.Text(kOcdPassword), settings.OcdPasswordText);
    // The OCD password edit is masked.
    EXPECT_TRUE(vt.Ctl(kOcdPassword).password);

    settings.gDeviceType = 0x07;
    settings.ProductName = "KR3579";
    CSecurity none(main, CSecurity::Placement::BesideMainWindow);
    none.Open();
    EXPECT_FALSE(none.Ctl(kPnsa).visible);
    EXPECT_FALSE(none.Ctl(kE16Key).visible);
    // A chip without security settings says so instead of showing an empty window.
    EXPECT_TRUE(none.Ctl(kNothingToSet).visible);
    EXPECT_EQ(none.Text(kNothingToSet),
              "This chip has no security settings: there is nothing to set here.");
    // The note belongs only to the type without security rows; the KR and VT dialogs opened above
    // do not show it.
    EXPECT_FALSE(kr.Ctl(kNothingToSet).visible);
    EXPECT_FALSE(vt.Ctl(kNothingToSet).visible);
}

// A BL or OCD password left empty turns its option off at OK; the dialog says so while the
// edit is empty, so the option is not unticked unannounced.
TEST_F(SecurityTest, AnEmptyVtPasswordSaysItsOptionWillBeUnticked) {
    settings.gDeviceType = 0x1B;
    settings.ProductName = "VT8372";
    settings.gTypeCfg = 0xD6;  // BL and OCD password on
    settings.BlPasswordText = "00112233445566778899AABBCCDDEEFF";
    settings.OcdPasswordText = "";
    CSecurity vt(main, CSecurity::Placement::OverTypeDialog);
    vt.Open();
    // The BL edit opens filled, so its note is hidden. The OCD edit opens empty, so its note shows
    // at once. Each later Type call updates the matching note.
    EXPECT_FALSE(vt.Ctl(kBlOffNote).visible);
    EXPECT_TRUE(vt.Ctl(kOcdOffNote).visible);
    EXPECT_EQ(vt.Text(kOcdOffNote), "Left empty, OK unticks the OCD Password option.");
    vt.Type(kBlPassword, "");
    EXPECT_TRUE(vt.Ctl(kBlOffNote).visible);
    vt.Type(kOcdPassword, "0");
    EXPECT_FALSE(vt.Ctl(kOcdOffNote).visible);
}

TEST_F(SecurityTest, AddressRanges) {
    struct Case {
        const char* pnsa;
        const char* pcsa;
        const char* refusal;
    };
    // Accepted: PNSA at 0x1000 and 0xFEFF (hex is read with or without 0x), and PCSA at 0x1000 and
    // 0xFEF7. Refused: PNSA 0x0FFF, 0xFF00 and non-hex text, and PCSA 0xFEF8. An empty PNSA
    // passes, so the last case reaches the PCSA check.
    const Case cases[] = {
        {"0x1000", "0x1000", nullptr},  {"FEFF", "0xFEF7", nullptr},
        {"0x0FFF", "", st::kPnsaRange}, {"0xFF00", "", st::kPnsaRange},
        {"12zz", "", st::kPnsaRange},   {"", "0xFEF8", st::kPcsaRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pnsa) + " / " + c.pcsa);
        CSecurity dlg = OpenKr();
        dlg.Open();
        dlg.Type(kPnsa, c.pnsa);
        dlg.Type(kPcsa, c.pcsa);
        // Clearing the messages here makes back() the message of this OK alone.
        op.messages.clear();
        dlg.Click(kIdOk);
        // OK always leaves a message: the refusal, or the confirmation when both addresses pass.
        ASSERT_FALSE(op.messages.empty());
        if (c.refusal) {
            EXPECT_EQ(op.messages.back(), c.refusal);
            EXPECT_FALSE(dlg.Ended());
        } else {
            EXPECT_EQ(op.messages.back(), st::kConfirm);
            EXPECT_TRUE(dlg.Ended());
        }
    }
}

TEST_F(SecurityTest, PasswordConversion) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* password;
        const char* refusal;
        Bytes block;  // the whole parameter block
    };
    // Six fixed bytes lead every accepted block. The password's bytes follow, two hex digits per
    // byte.
    const Bytes head{0x00, 0xFE, 0xFF, 0x00, 0xFE, 0xF7};
    // Copied into a buffer of the final size: GCC 12 at -O3 misreads an insert at the end.
    const auto with = [&](Bytes tail) {
        Bytes b(head.size() + tail.size());
        std::copy(head.begin(), head.end(), b.begin());
        std::copy(tail.begin(), tail.end(), b.begin() + static_cast<std::ptrdiff_t>(head.size()));
        return b;
    };
    // Sixteen digits give eight bytes, and an empty text stores nine default bytes. Texts of 15
    // and 41 digits are refused as too short and too long, and a non-hex digit is named in its
    // refusal.
    const Case cases[] = {
        {"0123456789ABCDEF", nullptr, with({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF})},
        // The leftmost odd digit of a 17-digit text is lost.
        {"F0123456789ABCDEF", nullptr, with({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF})},
        {"", nullptr, with({0x3C, 0x5A, 0x3C, 0x5A, 0x3C, 0x5A, 0x3C, 0x5A, 0x3C})},
        {"0123456789ABCDE", st::kPasswordShort, {}},
        {"0123456789ABCDEF0123456789ABCDEF012345678", st::kPasswordLong, {}},
        {"0123456789ABCDEG", "Please Check the Password !!\r\n'G' is not a hex number.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        CSecurity dlg = OpenKr();
        dlg.Open();
        dlg.Type(kPassword, c.password);
        op.messages.clear();
        dlg.Click(kIdOk);
        if (c.refusal) {
            EXPECT_EQ(op.messages.back(), c.refusal);
            EXPECT_FALSE(dlg.Ended());
            continue;
        }
        EXPECT_TRUE(dlg.Ended());
        EXPECT_EQ(Block(), c.block);
        // Every accepted case sets PasswordFromDialog to 1.
        EXPECT_EQ(settings.PasswordFromDialog, 1);
    }
    // 40 digits give 20 bytes.
    CSecurity dlg = OpenKr();
    dlg.Open();
    dlg.Type(kPassword, std::string(40, 'A'));
    dlg.Click(kIdOk);
    // 40 digits convert to 20 bytes, so the block is 6 + 20 = 26 bytes long.
    EXPECT_EQ(settings.ParamBlockLength, 26);
    EXPECT_EQ(settings.PasswordTextLength, 40);
    EXPECT_EQ(settings.AutoPassword, std::string(40, 'A'));
}

TEST_F(SecurityTest, StoredAddressesAtTheirDefaultsOpenEmpty) {
    settings.AutoPasswordLengthAddress = "0xFEFF";
    settings.AutoPasswordAddress = "0xFEF7";
    settings.AutoPassword = "00112233445566778899";
    // With the length address at 0xFEFF and the password address at 0xFEF7, the stored password is
    // not shown. Once the password address differs (0x8000 below), both the password and the
    // address appear.
    CSecurity dlg = OpenKr();
    dlg.Open();
    EXPECT_EQ(dlg.Text(kPassword), "");
    settings.AutoPasswordAddress = "0x8000";
    CSecurity other = OpenKr();
    other.Open();
    EXPECT_EQ(other.Text(kPassword), "00112233445566778899");
    EXPECT_EQ(other.Text(kPcsa), "0x8000");
}

TEST_F(SecurityTest, KeysOfTheVtFamily) {
    settings.gDeviceType = 0x19;
    settings.ProductName = "VT8370";
    settings.gTypeCfg = 0x52;  // e16 key, app key, BL and OCD passwords on
    settings.CipherKey.fill(0x11);
    CSecurity dlg(main, CSecurity::Placement::OverTypeDialog);
    dlg.Open();
    dlg.Type(kE16Key, "00G10000000000000000000000000000");
    dlg.Click(kIdOk);
    EXPECT_EQ(op.messages.back(), "Please Check the E16 Key !!\r\n'G' is not a hex number.");
    EXPECT_EQ(settings.CipherKey[0], 0x11);  // a refused key changes nothing

    dlg.Type(kE16Key, "0123");
    dlg.Click(kIdOk);
    // A key of four digits is refused for its length rather than for its digits.
    EXPECT_EQ(op.messages.back(), st::kE16Length);

    dlg.Type(kE16Key, "");  // the default key
    dlg.Type(kAppKey, "00CF3BA3E3CC6CC2887CA4115725F521");
    dlg.Type(kBlPassword, "");
    dlg.Type(kOcdPassword, "FFEEDDCCBBAA99887766554433221100");
    dlg.Click(kIdOk);
    ASSERT_TRUE(dlg.Ended());
    // The empty E16 edit stored the default key, and AppKey takes the typed bytes in order. VtKeyB
    // starts with the OCD password's first byte, 0xFF. gTypeCfg goes from 0x52 to 0x5A, setting
    // the 0x08 bit of the emptied BL row.
    EXPECT_EQ(settings.CipherKey[0], 0x3C);
    EXPECT_EQ(settings.CipherKey[15], 0x5A);
    EXPECT_EQ(settings.AppKey[15], 0x0F);
    EXPECT_EQ(settings.VtKeyB[0], 0xFF);
    EXPECT_EQ(settings.OcdPasswordText, "FFEEDDCCBBAA99887766554433221100");
    EXPECT_EQ(settings.gTypeCfg, 0x5A);  // the emptied BL row turned its option off
}

TEST_F(SecurityTest, NeverShownIdEdits) {
    CSecurity dlg = OpenKr();
    dlg.Open();
    // The writer ID row is hidden for KR types, so the test enables it in order to type into it.
    dlg.Ctl(kWriterId).enabled = true;
    dlg.Type(kWriterId, "65535");
    EXPECT_EQ(op.messages.back(), st::kWriterIdRange);
    // A writer ID of 65535 is refused and the edit is set back to 65534. The customer ID below is
    // stored as soon as it is typed. An IC quantity of 0 is refused and set to 1.
    EXPECT_EQ(dlg.Text(kWriterId), "65534");
    dlg.Type(kCustomerId, "12");
    EXPECT_EQ(settings.CustomerDefinedId, 12);
    dlg.Type(kIcQuantity, "0");
    EXPECT_EQ(op.messages.back(), st::kQuantityRange);
    EXPECT_EQ(dlg.Text(kIcQuantity), "1");
}

TEST_F(SecurityTest, SecurityButtonNeedsAReadyWriter) {
    settings.WriterReady = 0;
    // With WriterReady at 0 the Security button opens no dialog and asks for a writer reset; with
    // 1 it opens the security template.
    main.Click(main_ids::kSecurity);
    EXPECT_TRUE(op.opened.empty());
    EXPECT_EQ(main.MessageLines().back(), "Please Reset Tav Writer !!");
    settings.WriterReady = 1;
    main.Click(main_ids::kSecurity);
    EXPECT_EQ(op.opened, std::vector<int>{kTemplate});
}

}  // namespace
}  // namespace tav
