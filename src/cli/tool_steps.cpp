// Steps of the options dialog (options=) and the trim and tester dialog (tester=).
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

// The tester dialog as the step describes it, then one Send.
bool FillTester(StepContext& c, WindowModel& dialog, const std::vector<std::string>& items) {
    using namespace tester_ids;
    std::size_t next = 0;
    if (!Choose(c, dialog, kOperation, items[next++], "operation")) return false;
    if (items[0] == "Trim" && next < items.size() && items[next].find(':') == std::string::npos) {
        const std::string& kind = items[next++];
        const int radio = kind == "cp"       ? kCpTested
                          : kind == "auto"   ? kAutoTrim
                          : kind == "manual" ? kManualTrim
                                             : 0;
        if (!radio) return Fail(c, "the trim kind is cp, auto or manual");
        dialog.Click(radio);
        if (radio != kCpTested) {
            if (next >= items.size()) return Fail(c, "the " + kind + " trim needs its item");
            if (!Choose(c, dialog, radio == kAutoTrim ? kAutoItem : kManualItem, items[next++],
                        "trim"))
                return false;
        }
    }
    if (next < items.size()) {
        const std::string& text = items[next++];
        if (text.rfind("target:", 0) == 0) {
            dialog.Type(kTarget, text.substr(7));
        } else if (text.rfind("code:", 0) == 0) {
            dialog.Type(kCode, text.substr(5));
        } else {
            return Fail(c, "a tester value is target:TEXT or code:TEXT, not " + text);
        }
    }
    if (next < items.size()) return Fail(c, "too many tester items: " + items[next]);
    dialog.Click(kSend);
    // The step succeeds only when the Writer took the request and accepted it.
    return static_cast<CTester&>(dialog).LastSendOk();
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
    Options);
const StepRegistrar kTesterStep(
    "tester",
    "tester=OPERATION[,KIND,ITEM][,target:TEXT|code:TEXT]  CONFIGURATION button (hidden until\n"
    "                 a service code shows it); KIND cp, auto or manual; Send; Set Register",
    Tester);

}  // namespace

}  // namespace tav::cli
