/*
 * Models the security window of the type configuration. Every control is built once and hidden.
 * Each opening then shows either the address-and-password rows or the key and password rows,
 * depending on the chosen type. OK turns the shown texts into the settings' address values,
 * parameter block and key bytes. It checks row after row and stops at the first refusal with a
 * warning, and only when all pass does it confirm and close. Edits of the three id fields are
 * checked as they are typed, and edits of the BL and OCD passwords keep their off notes up to
 * date.
 */
#include "config/security_dialog.h"

#include <cstdlib>
#include <tuple>
#include <vector>

#include "app/main_dlg.h"
#include "app/service_settings.h"
#include "app/session_settings.h"
#include "app/texts.h"
#include "common/hex_text.h"

namespace tav {

using namespace security_ids;

namespace {

// Every control starts hidden and Open shows the ones a type needs. The OK button alone is made
// visible again by AddControls.
Control Make(int id, ControlKind kind, std::string caption, DialogRect rect) {
    Control c = MakeControl(id, kind, std::move(caption), rect);
    c.visible = false;  // Opening decides which rows appear.
    c.colour = 0x0000A0;
    return c;
}

// The password text: 8 to 20 bytes.
constexpr std::size_t kPasswordDigitsMin = 16;
// Counts of hex digits. The password edit's limits and OnOk both use these two bounds.
constexpr std::size_t kPasswordDigitsMax = 40;

// HexDigit gives 255 for a character that is not a hexadecimal digit. Any other value counts as a
// digit.
bool IsHexDigit(char c) {
    return HexDigit(c) != 255;
}

// The first character that is not a hexadecimal digit, or 0.
char FirstNonHex(const std::string& text) {
    // An empty text gives 0 too, so callers check emptiness or length separately.
    for (char c : text)
        if (!IsHexDigit(c)) return c;
    return 0;
}

// Precondition: every character is a hex digit, since a 255 from HexDigit would be added in.
// Callers pass at most six digits, so the value fits in 32 bits. Example: "1A2B" gives 0x1A2B.
std::uint32_t HexValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (char c : digits) value = value * 16 + HexDigit(c);
    return value;
}

// An address text: hexadecimal with an optional "0x"; nothing when it is not a number.
std::optional<std::uint32_t> AddressValue(std::string text) {
    // Example: "0x7E43" and "7E43" both give 0x7E43, while "0x" alone leaves nothing and is
    // refused. At most six digits are accepted, so the result stays below 0x1000000.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
    if (text.empty() || text.size() > 6 || FirstNonHex(text)) return std::nullopt;
    return HexValue(text);
}

// These are the ten codes whose dialog rule is E or F in the product table. For them Open shows
// the PNSA, PCSA and password rows.
bool IsKrPasswordType(std::uint8_t code) {
    switch (code) {
        case 0x05:
        case 0x06:
        case 0x0A:
        case 0x0B:
        case 0x0F:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x16:
        case 0x1D:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Read through ServiceSetting under the key DefaultKeyText, with the literal as its third
// argument. ConvertKey uses it for an empty E16 or application key, and Open blanks any stored key
// equal to it.
std::string DefaultKeyText(const std::string& baseFolder) {
    return ServiceSetting(baseFolder, "DefaultKeyText", "3C5A3C5A3C5A3C5A3C5A3C5A3C5A3C5A");
}

// Used by OnOk when the password edit is empty. Like a typed password, it must then pass the 16 to
// 40 digit and hex checks.
std::string DefaultPasswordText(const std::string& baseFolder) {
    return ServiceSetting(baseFolder, "DefaultPasswordText", "3C5A3C5A3C5A3C5A3C");
}

// All controls are added once here. Open only changes their visibility and texts, so each opening
// reuses the same controls.
CSecurity::CSecurity(CMainDlg& main, Placement placement)
    : WindowModel(kTemplate, "Security", 407, 204),
      s_(main.Settings()),
      main_(main),
      placement_(placement) {
    AddControls();
}

// The two sets of rows overlap on the same four positions. This works because Open shows at most
// one set: the address-and-password set for IsKrPasswordType codes, otherwise the key set for the
// VT family.
void CSecurity::AddControls() {
    // Four rows share their places: PNSA / BL password, PCSA / OCD password,
    // Password / e16 key, application key.
    const int rows[4] = {40, 64, 88, 112};
    const auto label = [&](int id, const char* caption, int row, int edit) {
        Control c = Make(id, ControlKind::Static, caption, {20, rows[row] + 1, 80, 11});
        c.labelFor = edit;
        Add(c);
    };
    label(kPnsaLabel, "PNSA", 0, kPnsa);
    label(kPcsaLabel, "PCSA", 1, kPcsa);
    label(kPasswordLabel, "Password", 2, kPassword);
    label(kBlLabel, "BL Password", 0, kBlPassword);
    label(kOcdLabel, "OCD Password", 1, kOcdPassword);
    label(kE16Label, "E16 Key", 2, kE16Key);
    label(kAppKeyLabel, "Application Key", 3, kAppKey);
    // Each "0x" mark sits just left of the edits, which start at x 118. Mark i belongs to row i
    // and is shown with whichever edit Open puts in that row.
    const int marks[4] = {kHexMark1, kHexMark2, kHexMark3, kHexMark4};
    for (int i = 0; i < 4; ++i)
        Add(Make(marks[i], ControlKind::Static, "0x", {104, rows[i] + 1, 12, 11}));

    const auto edit = [&](int id, int row, int width, bool secret, int minLength, int maxLength) {
        Control c = Make(id, ControlKind::Edit, "", {118, rows[row], width, 13});
        // Passwords and keys are not shown on the screen as they are typed.
        c.password = secret;
        c.lengthMin = minLength;
        c.lengthMax = maxLength;
        Add(c);
    };
    // Keys take exactly two digits per byte, so KeyLengthBytes 16 gives 32 digits. These limits
    // are taken once at construction, while ConvertKey checks against KeyLengthBytes as it is at
    // OK.
    const int keyDigits = 2 * s_.KeyLengthBytes;
    edit(kPnsa, 0, 60, false, 0, 0);
    edit(kPcsa, 1, 60, false, 0, 0);
    edit(kPassword, 2, 200, true, static_cast<int>(kPasswordDigitsMin),
         static_cast<int>(kPasswordDigitsMax));
    edit(kBlPassword, 0, 200, true, keyDigits, keyDigits);
    edit(kOcdPassword, 1, 200, true, keyDigits, keyDigits);
    edit(kE16Key, 2, 200, true, keyDigits, keyDigits);
    edit(kAppKey, 3, 200, true, keyDigits, keyDigits);

    Control customer = Make(kCustomerId, ControlKind::Edit, "", {118, 136, 60, 13});
    customer.tooltip = "Customer Defined Id (1 ~ 65,534)";
    Add(customer);
    Control writer = Make(kWriterId, ControlKind::Edit, "", {118, 152, 60, 13});
    writer.tooltip = "Writer Id (1 ~ 65,534)";
    Add(writer);
    Control quantity = Make(kIcQuantity, ControlKind::Edit, "", {118, 168, 60, 13});
    quantity.tooltip = "IC Quantity (1 ~ 16,777,215)";
    Add(quantity);

    // Notes sit under the BL and OCD rows, at the row's y plus 14. ShowOffNotes shows each only
    // while its password edit is shown and empty, which is when OK turns that option off.
    for (auto [id, row, text] : {std::tuple{kBlOffNote, 0, security_texts::kBlOffNote},
                                 std::tuple{kOcdOffNote, 1, security_texts::kOcdOffNote}}) {
        Control note = Make(id, ControlKind::Static, "", {118, rows[row] + 14, 200, 9});
        note.text = text;
        note.colour = 0x9A5B00;
        Add(note);
    }
    // Shares the first row's place. Open shows it only when no password or key row is shown.
    Control nothing = Make(kNothingToSet, ControlKind::Static, "", {20, rows[0] + 1, 300, 11});
    nothing.text = security_texts::kNothingToSet;
    Add(nothing);

    Control ok = Make(kIdOk, ControlKind::Button, "OK", {340, 180, 50, 18});
    ok.visible = true;
    ok.picture = texts::kOkPicture;
    ok.tooltip = "Store these values and close";
    ok.colour = 0xFFFF00;
    Add(ok);
}

void CSecurity::Open() {
    // Each opening resets the three ids to 0xFFFF, 0xFFFF and 0xFFFFFF. Their edits store only 1
    // to 65534 and 1 to 16777215.
    s_.CustomerDefinedId = 0xFFFF;
    s_.WriterId = 0xFFFF;
    s_.IcQuantity = 0xFFFFFF;

    // When both addresses still hold the defaults, the three edits start empty, the password
    // included even if it differs from its default. OK then puts the default addresses back for
    // empty edits.
    const bool defaults = s_.AutoPasswordLengthAddress == kDefaultPnsaText &&
                          s_.AutoPasswordAddress == kDefaultPcsaText;
    SetText(kPnsa, defaults ? "" : s_.AutoPasswordLengthAddress);
    SetText(kPcsa, defaults ? "" : s_.AutoPasswordAddress);
    SetText(kPassword, defaults ? "" : s_.AutoPassword);

    // Clears what an earlier opening showed, OK excepted, before the type decides again.
    for (const Control& c : Controls())
        if (c.id != kIdOk) Show(c.id, false);

    if (IsKrPasswordType(s_.gDeviceType)) {
        for (int id : {kPnsaLabel, kPcsaLabel, kPasswordLabel, kPnsa, kPcsa, kPassword, kHexMark1,
                       kHexMark2, kHexMark3})
            Show(id, true);
    } else if (s_.IsVtFamily()) {
        const std::string fallback = DefaultKeyText(s_.BaseFolder);
        // A row is shown only while its gTypeCfg bit is clear: bit 0 for E16, 2 for the
        // application key, 3 for BL and 5 for OCD. OnOk sets bits 3 and 5 for an empty BL or OCD
        // password, so those rows stay hidden on the next opening.
        const auto row = [&](int bit, int label, int id, int mark, const std::string& text) {
            if (s_.gTypeCfg & (1u << bit)) return;
            Show(label, true);
            Show(id, true);
            Show(mark, true);
            // A text equal to the default key shows as empty, the form ConvertKey turns back into
            // the default.
            SetText(id, text == fallback ? "" : text);
        };
        row(0, kE16Label, kE16Key, kHexMark3, s_.E16KeyText);
        row(2, kAppKeyLabel, kAppKey, kHexMark4, s_.AppKeyText);
        row(3, kBlLabel, kBlPassword, kHexMark1, s_.BlPasswordText);
        row(5, kOcdLabel, kOcdPassword, kHexMark2, s_.OcdPasswordText);
    }
    // An empty window would look broken: it says why it is empty.
    bool anyRow = false;
    // kPnsa stands for the whole address-and-password set, as those rows are shown together.
    for (int id : {kPnsa, kBlPassword, kOcdPassword, kE16Key, kAppKey})
        anyRow = anyRow || Ctl(id).visible;
    Show(kNothingToSet, !anyRow);
    ShowOffNotes();
}

void CSecurity::ShowOffNotes() {
    // Runs at opening and on each BL or OCD edit.
    Show(kBlOffNote, Ctl(kBlPassword).visible && Text(kBlPassword).empty());
    Show(kOcdOffNote, Ctl(kOcdPassword).visible && Text(kOcdPassword).empty());
}

void CSecurity::OnCommand(int id) {
    if (id == kIdOk) OnOk();
}

// key must have room for typed.size()/2 bytes. Each four digits make two bytes, high byte first,
// so "1A2B3C4D" gives 1A 2B 3C 4D. A refusal's warning names the row through lengthText or
// notHexText; for a non-hex character, the character itself is added.
bool CSecurity::ConvertKey(int id, std::string& text, std::uint8_t* key, const char* lengthText,
                           const char* notHexText, bool emptyIsDefault) {
    std::string typed = Text(id);
    if (typed.empty() && emptyIsDefault) typed = DefaultKeyText(s_.BaseFolder);
    if (emptyIsDefault) text = typed;
    Operator& op = main_.Op();
    // The length is checked against KeyLengthBytes as it is now, whatever limits the edit was
    // given at construction.
    if (typed.size() != 2u * s_.KeyLengthBytes) {
        op.ShowMessage(lengthText, {}, MessageKind::Warning);
        return false;
    }
    if (const char bad = FirstNonHex(typed)) {
        op.ShowMessage(std::string(notHexText) + bad + security_texts::kNotHexTail, {},
                       MessageKind::Warning);
        return false;
    }
    // Checked whole before any byte changes, so a refused text leaves the key as it was.
    for (std::size_t group = 0; group < typed.size() / 4; ++group) {
        const std::uint32_t value = HexValue(std::string_view(typed).substr(group * 4, 4));
        key[group * 2] = static_cast<std::uint8_t>(value >> 8);
        key[group * 2 + 1] = static_cast<std::uint8_t>(value);
    }
    text = typed;
    return true;
}

void CSecurity::OnOk() {
    Operator& op = main_.Op();
    using namespace security_texts;

    // A visible PNSA edit means the whole address-and-password set is shown. PNSA fills ParamBlock
    // bytes 0 to 2 as 0, high, low, so 0x7E43 gives 00 7E 43.
    if (Ctl(kPnsa).visible) {
        std::string pnsa = Text(kPnsa).empty() ? kDefaultPnsaText : Text(kPnsa);
        const auto value = AddressValue(pnsa);
        if (!value || *value < 0x1000 || *value > 0xFEFF) {
            op.ShowMessage(kPnsaRange, {}, MessageKind::Warning);
            return;
        }
        s_.PnsaValue = static_cast<std::uint16_t>(*value);
        s_.AutoPasswordLengthAddress = pnsa;
        s_.ParamBlock[0] = 0;
        s_.ParamBlock[1] = static_cast<std::uint8_t>(*value >> 8);
        s_.ParamBlock[2] = static_cast<std::uint8_t>(*value);

        std::string pcsa = Text(kPcsa).empty() ? kDefaultPcsaText : Text(kPcsa);
        const auto pcsaValue = AddressValue(pcsa);
        // PCSA shares the lower bound 0x1000 but has its own upper bound, kPcsaLimit. It fills
        // bytes 3 to 5 the same way.
        if (!pcsaValue || *pcsaValue < 0x1000 || *pcsaValue > kPcsaLimit) {
            op.ShowMessage(kPcsaRange, {}, MessageKind::Warning);
            return;
        }
        s_.PcsaValue = static_cast<std::uint16_t>(*pcsaValue);
        s_.ParamBlock[3] = 0;
        s_.ParamBlock[4] = static_cast<std::uint8_t>(*pcsaValue >> 8);
        s_.ParamBlock[5] = static_cast<std::uint8_t>(*pcsaValue);
        s_.AutoPasswordAddress = pcsa;

        const std::string password =
            Text(kPassword).empty() ? DefaultPasswordText(s_.BaseFolder) : Text(kPassword);
        const std::size_t n = password.size();
        s_.PasswordTextLength = static_cast<std::uint8_t>(n);
        if (n < kPasswordDigitsMin) {
            op.ShowMessage(kPasswordShort, {}, MessageKind::Warning);
            return;
        }
        if (n > kPasswordDigitsMax) {
            op.ShowMessage(kPasswordLong, {}, MessageKind::Warning);
            return;
        }
        // A character that is no hex digit would silently change the password the chips get.
        if (const char bad = FirstNonHex(password)) {
            op.ShowMessage(std::string(kPasswordNotHex) + bad + kNotHexTail, {},
                           MessageKind::Warning);
            return;
        }
        // From the right, three bytes per six digits; the leftmost rest gives whole bytes only.
        std::vector<std::uint8_t> bytes;
        // Example with the 16 digits 0123456789ABCDEF: chunk ABCDEF pushes EF CD AB, chunk 456789
        // pushes 89 67 45, and the rest 0123 pushes 23 01. With an odd count, for example the rest
        // 12345, only 45 and 23 are pushed and the leftmost digit gives no byte.
        std::size_t remaining = n;
        while (remaining > 6) {
            const std::uint32_t v = HexValue(std::string_view(password).substr(remaining - 6, 6));
            for (int i = 0; i < 3; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            remaining -= 6;
        }
        const std::uint32_t rest = HexValue(std::string_view(password).substr(0, remaining));
        for (std::size_t i = 0; i < remaining / 2; ++i)
            bytes.push_back(static_cast<std::uint8_t>(rest >> (8 * i)));
        // bytes holds the value low byte first, so copying it backwards puts the most significant
        // byte at ParamBlock[6]. For the 16-digit example, ParamBlock[6..13] holds 01 23 45 67 89
        // AB CD EF and the length becomes 14.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            s_.ParamBlock[6 + i] = bytes[bytes.size() - 1 - i];
        s_.ParamBlockLength = static_cast<std::uint8_t>(6 + bytes.size());
        s_.AutoPassword = password;
        s_.PasswordFromDialog = 1;
    }

    // Empty key edits take the default key. A refusal returns before the confirmation, so the
    // dialog stays open.
    if (Ctl(kE16Key).visible &&
        !ConvertKey(kE16Key, s_.E16KeyText, s_.CipherKey.data(), kE16Length, kE16NotHex, true))
        return;
    if (Ctl(kAppKey).visible &&
        !ConvertKey(kAppKey, s_.AppKeyText, s_.AppKey.data(), kAppKeyLength, kAppKeyNotHex, true))
        return;
    if (Ctl(kBlPassword).visible) {
        // Sets gTypeCfg bit 3, the bit Open tests for this row, instead of converting. VtKeyA
        // keeps its earlier bytes.
        if (Text(kBlPassword).empty()) {
            s_.gTypeCfg |= 0x08;  // no BL password: the option is off
        } else if (!ConvertKey(kBlPassword, s_.BlPasswordText, s_.VtKeyA.data(), kBlLength,
                               kBlNotHex, false)) {
            return;
        }
    }
    if (Ctl(kOcdPassword).visible) {
        // Same rule for OCD, with bit 5 and VtKeyB.
        if (Text(kOcdPassword).empty()) {
            s_.gTypeCfg |= 0x20;
        } else if (!ConvertKey(kOcdPassword, s_.OcdPasswordText, s_.VtKeyB.data(), kOcdLength,
                               kOcdNotHex, false)) {
            return;
        }
    }
    // Reached only when every shown row passed.
    op.ShowMessage(kConfirm);
    EndDialog(kIdOk);
}

void CSecurity::OnEditChange(int id) {
    using namespace security_texts;
    // Off notes follow the BL and OCD texts as they are typed.
    if (id == kBlPassword || id == kOcdPassword) ShowOffNotes();
    if (id != kCustomerId && id != kWriterId && id != kIcQuantity) return;
    // strtol reads leading digits only: "12abc" gives 12 and is accepted, while an empty or
    // non-numeric text gives 0 and is refused.
    const long value = std::strtol(Text(id).c_str(), nullptr, 10);
    Operator& op = main_.Op();
    if (id == kIcQuantity) {
        // 16777215 is 0xFFFFFF, the largest value three bytes hold. A refused text is replaced by
        // 1.
        if (value < 1 || value > 16777215) {
            op.ShowMessage(kQuantityRange, {}, MessageKind::Warning);
            SetText(id, "1");
        } else {
            s_.IcQuantity = static_cast<std::int32_t>(value);
        }
        return;
    }
    // Both ids accept 1 to 65534, and a refused text is replaced by 65534. For example, typing
    // 70000 shows the warning and the edit then reads 65534.
    if (value < 1 || value > 65534) {
        op.ShowMessage(id == kWriterId ? kWriterIdRange : kIdRange, {}, MessageKind::Warning);
        SetText(id, "65534");
    } else if (id == kWriterId) {
        s_.WriterId = static_cast<std::int32_t>(value);
    } else {
        s_.CustomerDefinedId = static_cast<std::int32_t>(value);
    }
}

}  // namespace tav
