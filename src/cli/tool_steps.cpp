// Steps of the options dialog (options=) and the trim and tester dialog (tester=).
#include <algorithm>
#include <memory>

#include "app/control_ids.h"
#include "cli/steps.h"
#include "options/option_dialog.h"
#include "tools/tester_dialog.h"

namespace tav::cli {

namespace {

// Ticks (or with clear, clears) a box of a dialog; false when the box does not take it.
bool SetBox(StepContext& c, WindowModel& dialog, int id, bool tick, const std::string& name) {
    if (dialog.Checked(id) != tick) dialog.Click(id);
    return dialog.Checked(id) == tick || Fail(c, "the box " + name + " cannot be changed");
}

bool ApplyOption(StepContext& c, WindowModel& dialog, const std::string& item) {
    using namespace option_ids;
    const auto colon = item.find(':');
    const std::string name = item.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : item.substr(colon + 1);
    if (name == "delay" && colon != std::string::npos) {
        dialog.Type(kDelay, value);
        return true;
    }
    if (name == "userdata" && colon != std::string::npos) {
        if (value.empty()) return Fail(c, "userdata: needs a file");
        if (!SetBox(c, dialog, kUserData, true, "userdata")) return false;
        c.op.QueueFile(value);
        dialog.Click(kLoadData);
        c.op.ClearFiles();
        return true;
    }
    const bool clear = !item.empty() && item[0] == '-';
    const std::string box = clear ? item.substr(1) : item;
    const struct {
        const char* name;
        int id;
    } boxes[] = {{"buzzer", kBuzzer},
                 {"resetfloating", kResetFloating},
                 {"userdata", kUserData},
                 {"onlyuserdata", kOnlyUserData}};
    for (const auto& b : boxes) {
        // Ticking the user-data box needs its file: userdata:FILE.
        if (box == b.name && (clear || b.id != kUserData))
            return SetBox(c, dialog, b.id, !clear, box);
    }
    return Fail(c, "unknown option item " + item);
}

// Option button; the items, then OK.  The step succeeds when OK closed the dialog.
StepOutcome Options(StepContext& c, const Step& step) {
    std::vector<std::string> items;
    if (step.hasValue && !step.value.empty()) items = SplitList(step.value);
    auto closedOk = std::make_shared<bool>(false);
    c.op.SetNextDialogScript(option_ids::kTemplate, [&c, items, closedOk](WindowModel& dialog) {
        for (const std::string& item : items)
            if (!ApplyOption(c, dialog, item)) return;
        dialog.Click(kIdOk);
        *closedOk = dialog.Ended() && dialog.Result() == kIdOk;
    });
    c.main.Click(main_ids::kOption);
    return *closedOk ? StepOutcome::Ok : StepOutcome::Failed;
}

// tester= as the dialog will be filled: the operation, the trim kind and item, and the text
// for the target or code edit.
struct TesterPlan {
    std::string operation;
    int radio = 0;  // the trim kind's radio button; 0: left as the dialog opens
    std::string item;
    int edit = 0;  // the edit that takes `text`; 0: none
    std::string text;
};

bool Listed(const WindowModel& dialog, int id, const std::string& text) {
    const auto& entries = dialog.Ctl(id).entries;
    return std::find(entries.begin(), entries.end(), text) != entries.end();
}

// Reads the items against the dialog's lists; the reason they are wrong, empty when right.
std::string PlanTester(const WindowModel& dialog, const std::vector<std::string>& items,
                       TesterPlan& plan) {
    using namespace tester_ids;
    std::size_t next = 0;
    plan.operation = items[next++];
    if (!Listed(dialog, kOperation, plan.operation))
        return plan.operation + " is not in the operation list";
    if (plan.operation == "Trim" && next < items.size() &&
        items[next].find(':') == std::string::npos) {
        const std::string& kind = items[next++];
        plan.radio = kind == "cp"       ? kCpTested
                     : kind == "auto"   ? kAutoTrim
                     : kind == "manual" ? kManualTrim
                                        : 0;
        if (!plan.radio) return "the trim kind is cp, auto or manual";
        if (plan.radio != kCpTested) {
            if (next >= items.size()) return "the " + kind + " trim needs its item";
            plan.item = items[next++];
            if (!Listed(dialog, plan.radio == kAutoTrim ? kAutoItem : kManualItem, plan.item))
                return plan.item + " is not in the trim list";
        }
    }
    if (next < items.size()) {
        const std::string& text = items[next++];
        if (text.rfind("target:", 0) == 0) {
            plan.edit = kTarget;
            plan.text = text.substr(7);
        } else if (text.rfind("code:", 0) == 0) {
            plan.edit = kCode;
            plan.text = text.substr(5);
        } else {
            return "a tester value is target:TEXT or code:TEXT, not " + text;
        }
    }
    if (next < items.size()) return "too many tester items: " + items[next];
    return {};
}

// The tester dialog as the step describes it, then one Send.
bool FillTester(StepContext& c, WindowModel& dialog, const std::vector<std::string>& items) {
    using namespace tester_ids;
    TesterPlan plan;
    const std::string wrong = PlanTester(dialog, items, plan);
    if (!wrong.empty()) return Fail(c, wrong);
    if (!Choose(c, dialog, kOperation, plan.operation, "operation")) return false;
    if (plan.radio) {
        dialog.Click(plan.radio);
        if (plan.radio != kCpTested &&
            !Choose(c, dialog, plan.radio == kAutoTrim ? kAutoItem : kManualItem, plan.item,
                    "trim"))
            return false;
    }
    if (plan.edit) dialog.Type(plan.edit, plan.text);
    dialog.Click(kSend);
    // The step succeeds only when the Writer took the request and accepted it.
    return static_cast<CTester&>(dialog).LastSendOk();
}

std::string CheckTester(StepContext& c, const Step& step) {
    if (!step.hasValue || step.value.empty())
        return "tester= takes OPERATION[,KIND,ITEM][,target:TEXT|code:TEXT]";
    // The lists of a dialog that is built and never opened: nothing is sent.
    const CTester dialog(c.main);
    TesterPlan plan;
    return PlanTester(dialog, SplitList(step.value), plan);
}

// An item of options= as ApplyOption reads it; the reason it is wrong, empty when right.
std::string CheckOptionItem(const std::string& item) {
    const auto colon = item.find(':');
    const std::string name = item.substr(0, colon);
    if (name == "delay" && colon != std::string::npos) return {};
    if (name == "userdata" && colon != std::string::npos)
        return item.size() > colon + 1 ? std::string() : "userdata: needs a file";
    const bool clear = !item.empty() && item[0] == '-';
    const std::string box = clear ? item.substr(1) : item;
    for (const char* known : {"buzzer", "resetfloating", "onlyuserdata"})
        if (box == known) return {};
    // Ticking the user-data box needs its file: userdata:FILE.
    if (clear && box == "userdata") return {};
    return "unknown option item " + item;
}

std::string CheckOptions(StepContext&, const Step& step) {
    if (!step.hasValue || step.value.empty()) return {};
    for (const std::string& item : SplitList(step.value)) {
        const std::string wrong = CheckOptionItem(item);
        if (!wrong.empty()) return wrong;
    }
    return {};
}

// CONFIGURATION button (shown by a service code); the dialog filled, Send, Set Register.
StepOutcome Tester(StepContext& c, const Step& step) {
    if (!step.hasValue || step.value.empty()) {
        c.op.Err()
            << "tavwriter-cli: tester= takes OPERATION[,KIND,ITEM][,target:TEXT|code:TEXT]\n";
        return StepOutcome::Failed;
    }
    if (!c.main.Ctl(main_ids::kConfiguration).visible) {
        c.op.Err() << "tavwriter-cli: the CONFIGURATION button is hidden\n";
        return StepOutcome::Failed;
    }
    const std::vector<std::string> items = SplitList(step.value);
    auto sent = std::make_shared<bool>(false);
    c.op.SetNextDialogScript(tester_ids::kTemplate, [&c, items, sent](WindowModel& dialog) {
        *sent = FillTester(c, dialog, items);
        if (!dialog.Ended()) dialog.Click(tester_ids::kSetRegister);
    });
    c.main.Click(main_ids::kConfiguration);
    return *sent ? StepOutcome::Ok : StepOutcome::Failed;
}

const StepRegistrar kOptionsStep(
    "options",
    "options=ITEM,...  Option button; ITEM: buzzer, resetfloating, onlyuserdata (-ITEM clears),\n"
    "                 delay:TEXT, userdata:FILE (ticks User Data, Load Data FILE); then OK",
    Options, CheckOptions);
const StepRegistrar kTesterStep(
    "tester",
    "tester=OPERATION[,KIND,ITEM][,target:TEXT|code:TEXT]  CONFIGURATION button (hidden until\n"
    "                 a service code shows it); KIND cp, auto or manual; Send; Set Register",
    Tester, CheckTester);

}  // namespace

}  // namespace tav::cli
