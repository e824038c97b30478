/*
 * Builds the tester dialog, turns its controls into one Tester request, sends it to the Writer and
 * writes the decoded reply to the main window's message list. A Send press runs OnSend, then Send,
 * which calls BuildRequest, opens the Writer on this dialog's own handle, picks reply length and
 * timeout through RuleFor, runs the command and decodes reply bytes 1 and 2. targetText_ and
 * codeText_ mirror the two edits, and the code text also steps the Writer identifier through
 * write, check and removal. Open and OnClose both issue the main window's test-mode command.
 */
#include "tools/tester_dialog.h"

#include <algorithm>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "common/cformat.h"
#include "common/hex_text.h"
#include "link/link_texts.h"
#include "link/writer_operation.h"

namespace tav {

using namespace tester_ids;
using namespace tester_codes;

namespace {

// How long the reply of each code is, how long it may take, and what the operator is told
// when it does not come.
struct ReplyRule {
    // Matched against the request's operation code; codes in no rule fall back to kOtherCodes.
    std::uint8_t code;
    // Bytes the reply must bring; the auto HIRC reply is the one four bytes long.
    std::uint32_t length;
    std::uint32_t timeoutMs;
    const char* readFailure;
};

// Searched in order by RuleFor, so each code should appear only once.
constexpr ReplyRule kReplyRules[] = {
    {kBg, 3, 3000, "Fail reading MANUALTRIM_BG result."},
    {kHirc, 3, 5000, "Fail reading MANUALTRIM_HIRC result."},
    {kVref, 3, 3000, "Fail reading MANUALTRIM_VREF result."},
    {kLvd, 3, 3000, "Fail reading MANUALTRIM_LVD result."},
    {kLirc, 3, 5000, "Fail reading MANUALTRIM_LIRC result."},
    {kWriterId, 3, 3000, "Fail reading MANUALTRIM_WtrID result."},
    {kAutoHirc, 4, 3000, "Fail reading AUTOTRIM_HIRC result."},
};
// Code 0 is never compared; this rule only serves the codes not listed above, such as the direct
// operations, CP Tested and the auto items other than HIRC.
constexpr ReplyRule kOtherCodes{0, 3, 3000, "Fail reading Tester result."};

// Linear search over seven rules, e.g. 0xBA gives the HIRC rule with its 5000 ms timeout, while
// 0xA1 gives kOtherCodes with 3 bytes and 3000 ms.
const ReplyRule& RuleFor(std::uint8_t code) {
    for (const ReplyRule& rule : kReplyRules)
        if (rule.code == code) return rule;
    return kOtherCodes;
}

// Puts the radio into group 1, the same group value given to all three trim-kind radios.
Control Radio(int id, std::string caption, DialogRect rect) {
    Control c = MakeControl(id, ControlKind::Radio, std::move(caption), rect);
    c.group = 1;
    return c;
}

// "FW" and five decimal digits: the Writer identifier to write.
bool IsWriterIdWrite(const std::string& text) {
    // Exactly seven characters, e.g. "FW01234" passes, while "FW1234" (six) and "fw01234" (lower
    // case) fail.
    return text.size() == 7 && text.compare(0, 2, "FW") == 0 &&
           std::all_of(text.begin() + 2, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

CTester::CTester(CMainDlg& main) : WindowModel(kTemplate, "Tester", 372, 200), main_(main) {
    // Controls are added once here; Open only resets their values.
    AddControls();
    SetBackground(0xC8A0A0);  // red 200, green 160, blue 160
}

void CTester::AddControls() {
    Control operationLabel =
        MakeControl(kOperationLabel, ControlKind::Static, "Operation : ", {10, 10, 44, 10});
    operationLabel.labelFor = kOperation;
    Add(operationLabel);
    Control operation = MakeControl(kOperation, ControlKind::ComboBox, "", {56, 8, 80, 12});
    operation.entries = {"Trim",  "Vcc_OFF", "Vcc_ON", "Led_Busy", "Led_Fail", "Led_Pass",
                         "Vpp_0", "Vpp_33",  "Vpp_75", "Seg7",     "AutoKEY"};
    Add(operation);

    Add(MakeControl(kTrimGroup, ControlKind::GroupBox, "Trim Function", {8, 26, 150, 100}));
    Add(Radio(kCpTested, "CP Tested", {16, 40, 60, 10}));
    Add(Radio(kAutoTrim, "Auto Trim", {16, 56, 60, 10}));
    Control manual = Radio(kManualTrim, "Manual Trim", {16, 72, 60, 10});
    manual.checked = true;  // one kind is always chosen
    Add(manual);
    Control autoItem = MakeControl(kAutoItem, ControlKind::ComboBox, "", {84, 54, 66, 12});
    autoItem.entries = {"ALL", "BG", "HIRC", "VREF", "LVD"};
    autoItem.accessibleName = "Auto Trim item";
    Add(autoItem);
    Control manualItem = MakeControl(kManualItem, ControlKind::ComboBox, "", {84, 70, 66, 12});
    manualItem.entries = {"No Trim", "BG", "HIRC", "VREF", "LVD", "LIRC", "WriterID"};
    manualItem.accessibleName = "Manual Trim item";
    Add(manualItem);
    Control targetLabel =
        MakeControl(kTargetLabel, ControlKind::Static, "Target :  0x", {16, 92, 46, 10});
    targetLabel.labelFor = kTarget;
    Add(targetLabel);
    Add(MakeControl(kTarget, ControlKind::Edit, "", {64, 90, 60, 12}));
    Control codeLabel =
        MakeControl(kCodeLabel, ControlKind::Static, "Code :    0x", {16, 108, 46, 10});
    codeLabel.labelFor = kCode;
    Add(codeLabel);
    Add(MakeControl(kCode, ControlKind::Edit, "", {64, 106, 60, 12}));

    Add(MakeControl(kSend, ControlKind::Button, "Send", {8, 134, 70, 18}));
    Add(MakeControl(kSetRegister, ControlKind::Button, "Set Register", {88, 134, 70, 18}));
    Control close = MakeControl(kClose, ControlKind::Button, "CLOSE", {302, 174, 62, 20});
    close.picture = "res/iwter_Close.bmp";
    close.tooltip = "Close the tester";
    Add(close);

    // The register group is drawn as the Writer's tools always had it; it has no behaviour.
    Add(MakeControl(kRegisterGroup, ControlKind::GroupBox, "Information Register",
                    {164, 8, 200, 150}));
    // The header and rows are tab-separated columns: an address column, then one column per byte
    // offset 0x00 to 0x07.
    Control list =
        MakeControl(kRegisterList, ControlKind::ListView,
                    " \t0x00\t0x01\t0x02\t0x03\t0x04\t0x05\t0x06\t0x07", {170, 20, 188, 82});
    list.accessibleName = "Information Register";
    // Five fixed rows, one per page listed in the page box, each showing eight FF bytes.
    for (const char* row : {"0x00", "0x08", "0x10", "0x18", "0x20"})
        list.entries.push_back(std::string(row) + "\tFF\tFF\tFF\tFF\tFF\tFF\tFF\tFF");
    Add(list);
    Control bank = MakeControl(kRegisterBank, ControlKind::ComboBox, "", {170, 108, 48, 12});
    bank.entries = {"Info 0", "Info 1"};
    bank.selection = 0;
    bank.accessibleName = "Register bank";
    Add(bank);
    Control page = MakeControl(kRegisterPage, ControlKind::ComboBox, "", {224, 108, 48, 12});
    page.entries = {"0x00", "0x08", "0x10", "0x18", "0x20"};
    page.selection = 0;
    page.accessibleName = "Register page";
    Add(page);
    Add(MakeControl(kAddressLabel, ControlKind::Static, "Address : ", {170, 128, 40, 10}));
    Add(MakeControl(kRegisterSave, ControlKind::Button, "Save", {308, 126, 50, 16}));
}

void CTester::Open() {
    // Every opening starts from the same state: no direct operation, the first item of each trim
    // list, and both value texts set to "0xFF".
    SetSelection(kOperation, 0);
    SetSelection(kAutoItem, 0);
    SetSelection(kManualItem, 0);
    targetText_ = "0xFF";
    codeText_ = "0xFF";
    SetText(kTarget, targetText_);
    SetText(kCode, codeText_);
    // Manual Trim is rechecked after the texts are set, since it is the kind the dialog opens
    // with.
    CheckRadio(kManualTrim);
    // The same test-mode command the CLOSE button issues, so opening and closing the dialog each
    // issue it once.
    main_.Command(main_ids::kTestMode);
}

void CTester::OnCommand(int id) {
    switch (id) {
        case kSend:
            OnSend();
            break;
        case kClose:
            OnClose();
            break;
        case kSetRegister:
            // Set Register closes the dialog with OK and sends nothing.
            EndDialog(kIdOk);
            break;
        default:
            break;
    }
}

void CTester::OnEditChange(int id) {
    if (id == kTarget) {
        targetText_ = Text(kTarget);
        // Typing a target selects Auto Trim, the only kind that reads the target text.
        CheckRadio(kAutoTrim);
    } else if (id == kCode) {
        codeText_ = Text(kCode);
        // Typing a code selects Manual Trim, the only kind that reads the code text.
        CheckRadio(kManualTrim);
    }
}

void CTester::CheckRadio(int id) {
    // Exactly one of the three radios ends up checked, the one whose id was given; an id that is
    // none of them clears all three.
    for (int radio : {kCpTested, kAutoTrim, kManualTrim}) Ctl(radio).checked = radio == id;
    NotifyChanged();
}

void CTester::SetCodeText(const std::string& text) {
    codeText_ = text;
    SetText(kCode, text);
}

// Checks in a fixed order: a direct operation wins over the trim radios, then CP Tested, then Auto
// Trim, and Manual Trim is what remains.
std::optional<CTester::Request> CTester::BuildRequest() {
    Request request;
    const int operation = Ctl(kOperation).selection;
    if (operation > 0) {
        // Index 0 is "Trim", so index n maps to 0xA1 + n - 1, e.g. "Vpp_0" at index 6 gives 0xA6.
        request.operation = static_cast<std::uint8_t>(kFirstOperation + operation - 1);
        return request;
    }
    if (Checked(kCpTested)) {
        request.operation = kCpTestedCode;
        return request;
    }
    if (Checked(kAutoTrim)) {
        if (targetText_.empty()) {
            main_.Op().ShowMessage(tester_texts::kTargetEmpty, {}, MessageKind::Warning);
            return std::nullopt;
        }
        // "ALL" at index 0 gives 0xB1 and "HIRC" at index 2 gives 0xB3, the auto HIRC code; a
        // selection of -1 is clamped to 0.
        request.operation =
            static_cast<std::uint8_t>(kFirstAuto + std::max(0, Ctl(kAutoItem).selection));
        request.value1 = HexByte(targetText_);
        return request;
    }
    // Manual Trim, the kind left when neither of the others is checked.
    request.operation =
        static_cast<std::uint8_t>(kNoTrim + std::max(0, Ctl(kManualItem).selection));
    // "No Trim" at index 0 gives 0xB8 and "WriterID" at index 6 gives 0xB8 + 6 = 0xBE, so only
    // that item reaches the identifier texts.
    if (request.operation == kWriterId) {
        if (codeText_ == tester_texts::kCheckText) {
            request.writerIdCheck = true;
            // A check sends both value bytes as 0; the Writer only reports the identifier it
            // holds.
            return request;
        }
        if (IsWriterIdWrite(codeText_)) {
            const unsigned long id = std::stoul(codeText_.substr(2));
            // Five digits can reach 99999, so anything above 65535 is refused before it is split.
            if (id > 0xFFFF) {
                main_.Op().ShowMessage(tester_texts::kWriterIdRange, {}, MessageKind::Warning);
                return std::nullopt;
            }
            // Split high byte first, e.g. "FW01234" gives 1234 = 0x04D2, so value1 is 0x04 and
            // value2 is 0xD2.
            request.value1 = static_cast<std::uint8_t>(id >> 8);
            request.value2 = static_cast<std::uint8_t>(id);
            request.writerIdWrite = true;
            return request;
        }
    }
    // Also reached by a WriterID text that is neither the check text nor an FW write, e.g. "FFFF",
    // which is then sent like any other code.
    if (codeText_.empty()) {
        main_.Op().ShowMessage(tester_texts::kCodeEmpty, {}, MessageKind::Warning);
        return std::nullopt;
    }
    request.value1 = HexByte(codeText_);
    // value2 comes from the last two characters alone, e.g. "1A2B" hands "2B" to HexByte, while a
    // one-character text is passed whole.
    request.value2 =
        HexByte(codeText_.size() >= 2 ? codeText_.substr(codeText_.size() - 2) : codeText_);
    return request;
}

void CTester::OnSend() {
    // Kept for LastSendOk; every failure inside Send has already been shown to the operator.
    lastSendOk_ = Send();
}

bool CTester::Send() {
    const std::optional<Request> request = BuildRequest();
    if (!request) return false;
    Operator& op = main_.Op();
    WaitCursor wait(op);
    // The Writer the main window uses, on a handle of this dialog's own.
    link::WriterOperation writer(main_, link::WriterOperation::kOwnHandle);
    switch (writer.Outcome()) {
        case link::OpenOutcome::Opened:
            break;
        case link::OpenOutcome::NoSelection:
            op.ShowMessage(link::texts::kOpenFailure, {}, MessageKind::Critical);
            return false;
        case link::OpenOutcome::OpenFailed:
            main_.AddMessageLine(link::texts::kOpenUsbFailed);
            return false;
        case link::OpenOutcome::InUse:  // the operator has been told
            return false;
    }
    // Checked only after the Writer has opened, so a No Trim request still reports an open failure
    // first.
    if (request->operation == kNoTrim) {
        op.ShowMessage(tester_texts::kNoTrim, {}, MessageKind::Critical);
        return false;
    }

    // The rule sets how many reply bytes are awaited and how long, and supplies the read-failure
    // text.
    const ReplyRule& rule = RuleFor(request->operation);
    link::cmd::Tester command;
    command.operation = request->operation;
    command.value1 = request->value1;
    command.value2 = request->value2;
    command.replyLength = rule.length;
    command.replyTimeoutMs = rule.timeoutMs;
    const link::Exchange x = writer.Run(command);
    switch (x.status) {
        case link::ExchangeStatus::WriteFailed:
            op.ShowMessage(tester_texts::kNoTrim, {}, MessageKind::Critical);
            return false;
        case link::ExchangeStatus::ReadFailed:
            op.ShowMessage(rule.readFailure, {}, MessageKind::Critical);
            return false;
        case link::ExchangeStatus::Refused:
            op.ShowMessage(tester_texts::kTesterFail, {}, MessageKind::Critical);
            return false;
        case link::ExchangeStatus::Ok:
            break;
    }
    // The next Send reads back the identifier the Writer has just taken.
    if (request->writerIdWrite) SetCodeText(tester_texts::kCheckText);

    // Bytes 1 and 2 form a big-endian value, e.g. 0x04 and 0xD2 give r = 1234, which HIRC shows as
    // 123.4 KHz.
    const std::uint8_t high = x.reply[1], low = x.reply[2];
    const unsigned r = high * 256u + low;
    switch (request->operation) {
        case kBg:
            main_.AddMessageLine(Format("BG=%5.1f mv", static_cast<double>(r / 10)));
            break;
        case kHirc:
            main_.AddMessageLine(Format("HIRC=%5.1f KHz", r / 10.0));
            break;
        case kVref:
            main_.AddMessageLine(Format("VREF=%5.1f mv", static_cast<double>(r)));
            break;
        case kLvd:
            main_.AddMessageLine(Format("LVD=%5.1f mv", static_cast<double>(r / 10)));
            break;
        case kLirc:
            main_.AddMessageLine(Format("LIRC=%5.1f KHz", r / 10.0));
            break;
        case kWriterId:
            // After an FW write, codeText_ already holds the check text but writerIdCheck is
            // false, so ShowWriterId prints the plain "WtrID=" line.
            ShowWriterId(*request, static_cast<std::uint16_t>(r));
            break;
        case kAutoHirc:
            main_.AddMessageLine(
                Format("HIRC=%5.1f KHz(%x)", static_cast<double>(high * 256u + low / 10u), low));
            break;
        default:
            // The plain commands report success with a zero result byte.
            if (high != 0) {
                op.ShowMessage(tester_texts::kTesterFail, {}, MessageKind::Critical);
                return false;
            }
            break;
    }
    return true;
}

// Steps the identifier texts onward: a check that returns turns the code text into the removal
// text, so the next Send sends it as a plain code and reports removal.
void CTester::ShowWriterId(const Request& request, std::uint16_t value) {
    // Four hex digits padded with spaces on the left, e.g. 1234 gives " 4D2".
    const std::string hex = Format("%4X", value);
    // Both tests are needed: a check request while the code text is still the check text is what
    // moves the text on to the removal text.
    if (request.writerIdCheck && codeText_ == tester_texts::kCheckText) {
        SetCodeText(tester_texts::kRemoveText);
        main_.AddMessageLine(Format("Checked WtrID=%5d    (0x%s)", value, hex.c_str()));
    } else if (codeText_ == tester_texts::kRemoveText) {
        main_.AddMessageLine(Format("WtrID=%5d    (0x%s), => WtrID Removed", value, hex.c_str()));
    } else {
        main_.AddMessageLine(Format("WtrID=%5d    (0x%s)", value, hex.c_str()));
    }
}

void CTester::OnClose() {
    // Through the same handler as the main window's TestM button.
    main_.Command(main_ids::kTestMode);
    // Closes with Cancel after the command, so LastSendOk keeps the result of the last Send.
    EndDialog(kIdCancel);
}

void CMainDlg::OnConfiguration() {
    // The dialog lives only while RunModal runs, and a new one is built with fresh controls each
    // time.
    CTester dialog(*this);
    Op().RunModal(dialog);
}

}  // namespace tav
