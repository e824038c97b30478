// Steps of the chip configuration: type=, cfg=, save-cfg= and security, and the filling of
// the security dialog from --security whenever it opens.
#include <filesystem>
#include <map>
#include <memory>

#include "app/control_ids.h"
#include "cli/steps.h"
#include "config/product_table.h"
#include "config/security_dialog.h"
#include "config/type_dialog.h"

namespace tav::cli {

namespace {

using namespace type_ids;

// Lower-case names that type= items use for the option boxes of the configuration dialog; built
// once, on first use.
const std::map<std::string, int>& OptionItems() {
    static const std::map<std::string, int> items{{"protect", kProtect},
                                                  {"extlowosc", kExtLowOsc},
                                                  {"16mhz", k16MHz},
                                                  {"p80highdriving", kP80HighDriving},
                                                  {"p81highdriving", kP81HighDriving},
                                                  {"blpassword", kBlPassword},
                                                  {"ocdpassword", kOcdPassword},
                                                  {"disablebl", kDisableBl},
                                                  {"disableocd", kDisableOcd},
                                                  {"ispsioprog", kIspSioProg},
                                                  {"dbgprog", kDbgProg},
                                                  {"e16prog", kE16Prog},
                                                  {"e16key", kE16Key},
                                                  {"appkey", kAppKey}};
    return items;
}

// Boxes the dialog never shows; their state comes from the stored option bits, so a script
// sets them directly, as a loaded file does.
bool NeverShown(int id) {
    // These four boxes are set with SetChecked rather than clicked, and no handler runs for them.
    return id == k16MHz || id == kE16Prog || id == kE16Key || id == kAppKey;
}

// Field names of --security mapped to the edits of the security dialog.
const std::map<std::string, int>& SecurityFields() {
    namespace ids = security_ids;
    static const std::map<std::string, int> fields{{"pnsa", ids::kPnsa},
                                                   {"pcsa", ids::kPcsa},
                                                   {"password", ids::kPassword},
                                                   {"e16key", ids::kE16Key},
                                                   {"appkey", ids::kAppKey},
                                                   {"blpassword", ids::kBlPassword},
                                                   {"ocdpassword", ids::kOcdPassword}};
    return fields;
}

// Whether TEXT is a whole number of decimal digits.
bool Digits(const std::string& text) {
    // The limit of nine digits keeps std::stoi in CheckTypeItem within int.
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// An item of type= as ApplyItem reads it; the reason it is wrong, empty when right.  Which
// entries a pin row has depends on the package, so only the form of a pin item is checked.
std::string CheckTypeItem(const std::string& item) {
    // The rfind at position 0 tests for the prefix; substr(8) skips "rolling=", so "rolling=1:1:9"
    // gives 1, 1 and 9.
    if (item.rfind("rolling=", 0) == 0) {
        const std::vector<std::string> parts = SplitList(item.substr(8), ':');
        if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[2].empty())
            return "rolling= takes START:STEP:END";
        return {};
    }
    // A pin item such as "R10=2" splits into the row "10" and the entry "2"; the row must lie in
    // 1..10.
    if (item.size() >= 3 && (item[0] == 'L' || item[0] == 'R') &&
        item.find('=') != std::string::npos) {
        const auto eq = item.find('=');
        const std::string row = item.substr(1, eq - 1);
        if (!Digits(row) || std::stoi(row) < 1 || std::stoi(row) > 10 ||
            !Digits(item.substr(eq + 1)))
            return "a pin row takes L1=I .. R10=I, not " + item;
        return {};
    }
    // A leading '-' asks to clear the box, so "-protect" is checked as "protect".
    const std::string name = !item.empty() && item[0] == '-' ? item.substr(1) : item;
    if (!OptionItems().count(name)) return "unknown option box " + name;
    return {};
}

// Checks the form of type= before any dialog opens; it stops at the first wrong item and returns
// its reason.
std::string CheckType(StepContext&, const Step& step) {
    const std::vector<std::string> items = SplitList(step.value);
    if (!step.hasValue || items.size() < 2 || items[0].empty() || items[1].empty())
        return "type= takes MODEL,PACKAGE[,ITEM...]";
    for (std::size_t i = 2; i < items.size(); ++i) {
        const std::string why = CheckTypeItem(items[i]);
        if (!why.empty()) return why;
    }
    return {};
}

}  // namespace

bool IsSecurityField(const std::string& field) {
    return SecurityFields().count(field) != 0;
}

namespace {

// Reports only the first unknown field and fails, before any dialog opens.
bool SecurityFieldsKnown(StepContext& c) {
    for (const auto& [field, text] : c.options.security) {
        if (!SecurityFields().count(field)) {
            c.op.Err() << "tavwriter-cli: unknown security field " << field << "\n";
            return false;
        }
    }
    return true;
}

// Types the --security texts into the visible fields and presses OK.
void FillSecurity(const CliOptions& options, WindowModel& dialog) {
    for (const auto& [field, text] : options.security) {
        // The at() cannot throw here, because SecurityFieldsKnown has already turned down unknown
        // fields.
        const int id = SecurityFields().at(field);
        // Texts for hidden fields are skipped, so a field the model does not show is ignored
        // rather than failing.
        if (dialog.Ctl(id).visible) dialog.Type(id, text);
    }
    dialog.Click(kIdOk);
}

void InstallSecurityScript(StepContext& c) {
    if (!c.options.securityGiven) return;
    // The script keeps a pointer to the options rather than a copy, and reads them whenever the
    // dialog opens.
    const CliOptions* options = &c.options;
    c.op.SetDialogScript(security_ids::kTemplate,
                         [options](WindowModel& dialog) { FillSecurity(*options, dialog); });
}

bool ApplyItem(StepContext& c, CType& dialog, const std::string& item) {
    if (item.rfind("rolling=", 0) == 0) {
        const std::vector<std::string> parts = SplitList(item.substr(8), ':');
        if (parts.size() != 3) return Fail(c, "rolling= takes START:STEP:END");
        // It is clicked only when unticked, since a click toggles it; still unticked afterwards
        // means Click ignored it as hidden or disabled.
        if (!dialog.Checked(kRollingCode)) dialog.Click(kRollingCode);
        if (!dialog.Checked(kRollingCode)) return Fail(c, "the Rolling Code box cannot be ticked");
        const int edits[3] = {kRollingStart, kRollingStep, kRollingEnd};
        // Each value is read back after typing, and a value that comes back different fails the
        // step.
        for (int i = 0; i < 3; ++i) {
            dialog.Type(edits[i], parts[i]);
            // The edits hold 12, 10 and 10 characters; a cut value would be another number.
            if (dialog.Text(edits[i]) != parts[i])
                return Fail(c, "rolling value " + parts[i] + " is longer than its edit holds");
        }
        return true;
    }
    if (item.size() >= 3 && (item[0] == 'L' || item[0] == 'R') &&
        item.find('=') != std::string::npos) {
        const auto eq = item.find('=');
        int row = 0, entry = -1;
        try {
            row = std::stoi(item.substr(1, eq - 1));
            entry = std::stoi(item.substr(eq + 1));
        } catch (const std::exception&) {
            return Fail(c, "a pin row takes L1=I .. R10=I");
        }
        if (row < 1 || row > 10) return Fail(c, "a pin row takes L1=I .. R10=I");
        // Rows 1..10 index the id arrays at 0..9; 'L' picks the left column and 'R' the right.
        const int id = item[0] == 'L' ? kPinLeft[row - 1] : kPinRight[row - 1];
        const Control& ctl = dialog.Ctl(id);
        // A hidden pin row, or an entry outside its list, fails instead of leaving Select to drop
        // it silently.
        if (!ctl.visible || entry < 0 || entry >= static_cast<int>(ctl.entries.size()))
            return Fail(c,
                        "pin row " + item.substr(0, eq) + " has no entry " + item.substr(eq + 1));
        dialog.Select(id, entry);
        return true;
    }
    const bool clear = !item.empty() && item[0] == '-';
    const std::string name = clear ? item.substr(1) : item;
    const auto it = OptionItems().find(name);
    if (it == OptionItems().end()) return Fail(c, "unknown option box " + name);
    const int id = it->second;
    // Already in the wanted state, so nothing is clicked; a click would toggle it back.
    if (dialog.Checked(id) == !clear) return true;
    if (NeverShown(id)) {
        dialog.SetChecked(id, !clear);
        return true;
    }
    dialog.Click(id);
    // An unchanged box after the click means Click ignored it as hidden or disabled.
    if (dialog.Checked(id) == clear) return Fail(c, "the box " + name + " is not shown");
    return true;
}

// Presses the Type button; the script works in the configuration dialog and ends with OK.
// The step succeeds when the dialog closed with OK.
StepOutcome RunTypeDialog(StepContext& c, std::function<bool(CType&)> script) {
    // The once script sets the shared flag while the dialog runs inside the Type button press, and
    // the step reads it afterwards. If the script gives up, OK is never pressed, RunModal closes
    // the dialog by its frame, and the flag stays false.
    if (!SecurityFieldsKnown(c)) return StepOutcome::Failed;
    InstallSecurityScript(c);
    auto closedOk = std::make_shared<bool>(false);
    c.op.SetNextDialogScript(kTemplate, [closedOk, script](WindowModel& window) {
        CType& dialog = static_cast<CType&>(window);
        if (!script(dialog)) return;
        dialog.Click(kIdOk);
        *closedOk = dialog.Ended() && dialog.Result() == kIdOk;
    });
    c.main.Click(main_ids::kType);
    return *closedOk ? StepOutcome::Ok : StepOutcome::Failed;
}

StepOutcome Type(StepContext& c, const Step& step) {
    const std::vector<std::string> items = SplitList(step.value);
    if (!step.hasValue || items.size() < 2) {
        c.op.Err() << "tavwriter-cli: type= takes MODEL,PACKAGE[,ITEM...]\n";
        return StepOutcome::Failed;
    }
    return RunTypeDialog(c, [&c, &items](CType& dialog) {
        // Model and package names are matched without regard to case.
        const bool vt = SameIgnoringCase(items[0].substr(0, 2), "VT");
        // Names whose first two letters are VT, in any case, choose the VT radio; every other name
        // chooses KR.
        const int radio = vt ? kVt : kKr;
        if (!dialog.Checked(radio)) dialog.Click(radio);
        // A radio that stays unchecked after the click was ignored as hidden or disabled.
        if (!dialog.Checked(radio))
            return Fail(c, std::string(vt ? "VT" : "KR") + " is not offered");
        if (!Choose(c, dialog, kIcType, items[0], "IC type", true)) return false;
        if (!Choose(c, dialog, kPackage, items[1], "package", true)) return false;
        // Items run after the model and package, in the order given; the first failing item stops
        // the script before OK.
        for (std::size_t i = 2; i < items.size(); ++i)
            if (!ApplyItem(c, dialog, items[i])) return false;
        return true;
    });
}

StepOutcome LoadCfg(StepContext& c, const Step& step) {
    std::error_code ec;
    // The error_code overload keeps a path that cannot be examined from throwing; it counts as not
    // a regular file.
    if (!step.hasValue || !std::filesystem::is_regular_file(step.value, ec)) {
        c.op.Err() << "tavwriter-cli: cfg= needs an existing file\n";
        return StepOutcome::Failed;
    }
    return RunTypeDialog(c, [&c, &step](CType& dialog) {
        // Queued before the click, so the file dialog opened by Load CFG answers with this path.
        c.op.QueueFile(step.value);
        dialog.Click(kLoadCfg);
        return dialog.CfgLoaded() || Fail(c, "the CFG file was not taken");
    });
}

StepOutcome SaveCfg(StepContext& c, const Step& step) {
    if (!step.hasValue || step.value.empty()) {
        c.op.Err() << "tavwriter-cli: save-cfg= needs a file name\n";
        return StepOutcome::Failed;
    }
    return RunTypeDialog(c, [&c, &step](CType& dialog) {
        // Queued before the click, so the file dialog opened by Save CFG answers with this path.
        c.op.QueueFile(step.value);
        dialog.Click(kSaveCfg);
        return dialog.CfgWritten() || Fail(c, "the CFG file was not written");
    });
}

StepOutcome Security(StepContext& c, const Step&) {
    if (!SecurityFieldsKnown(c)) return StepOutcome::Failed;
    InstallSecurityScript(c);
    // The once script fills this opening and records how it closed. InstallSecurityScript's
    // standing script fills any later opening of the same template.
    auto closedOk = std::make_shared<bool>(false);
    const CliOptions* options = &c.options;
    c.op.SetNextDialogScript(security_ids::kTemplate, [closedOk, options](WindowModel& dialog) {
        FillSecurity(*options, dialog);
        *closedOk = dialog.Ended() && dialog.Result() == kIdOk;
    });
    c.main.Click(main_ids::kSecurity);
    return *closedOk ? StepOutcome::Ok : StepOutcome::Failed;
}

// The help texts give each step's syntax; the last argument checks the value before the step runs.
const StepRegistrar kTypeStep(
    "type",
    "type=MODEL,PACKAGE[,ITEM...]  Type button; ITEM: a box (protect, -protect, extlowosc, ...),\n"
    "                 L1=I .. R10=I (pin row entry), rolling=START:STEP:END; then OK",
    Type, CheckType);
const StepRegistrar kCfgStep("cfg", "cfg=FILE       Type button: Load CFG, OK", LoadCfg, TakesFile);
const StepRegistrar kSaveCfgStep("save-cfg", "save-cfg=FILE  Type button: Save CFG, OK", SaveCfg,
                                 TakesFile);
const StepRegistrar kSecurityStep(
    "security", "security       Security button, filled from --security and --secrets", Security,
    TakesNoValue);

}  // namespace

}  // namespace tav::cli
