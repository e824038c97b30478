// Steps of the project dialog: project-save=, project-load= and service=.
#include <memory>
#include <optional>

#include "app/control_ids.h"
#include "cli/steps.h"
#include "project/project_dialog.h"

namespace tav::cli {

namespace {

using namespace project_ids;

// Presses the Project button; the script works in the project dialog and says whether it did
// what the step asked.  Without a dialog (the Writer not ready) the step fails.
StepOutcome RunProjectDialog(StepContext& c, std::function<bool(CPrj&)> script) {
    auto done = std::make_shared<bool>(false);
    c.op.SetNextDialogScript(kTemplate, [done, script](WindowModel& window) {
        *done = script(static_cast<CPrj&>(window));
    });
    c.main.Click(main_ids::kProject);
    // A file the dialog did not take must not answer a later one.
    c.op.ClearFiles();
    return *done ? StepOutcome::Ok : StepOutcome::Failed;
}

bool NeedsValue(StepContext& c, const Step& step, const char* usage) {
    if (step.hasValue && !step.value.empty()) return true;
    c.op.Err() << "tavwriter-cli: " << usage << "\n";
    return false;
}

StepOutcome ProjectSave(StepContext& c, const Step& step) {
    if (!NeedsValue(c, step, "project-save= needs a file name")) return StepOutcome::Failed;
    return RunProjectDialog(c, [&c, &step](CPrj& dialog) {
        c.op.QueueFile(step.value);
        dialog.Click(kTavSave);
        return dialog.Saved();
    });
}

StepOutcome ProjectLoad(StepContext& c, const Step& step) {
    if (!NeedsValue(c, step, "project-load= needs a file name")) return StepOutcome::Failed;
    return RunProjectDialog(c, [&c, &step](CPrj& dialog) {
        c.op.QueueFile(step.value);
        dialog.Click(kTavLoad);
        if (!dialog.Loaded()) return false;
        dialog.Click(kOk);
        return dialog.Ended() && dialog.Result() == kIdOk;
    });
}

// The code and password of service=: CODE:PASSWORD, or CODE with the password of --secrets,
// or no value with both from --secrets.  Nothing when one of them is missing.
struct ServiceValue {
    std::string code, password;
};

std::optional<ServiceValue> ServiceOf(const CliOptions& options, const Step& step) {
    ServiceValue v{options.serviceCode, options.servicePassword};
    if (step.hasValue) {
        const auto colon = step.value.find(':');
        v.code = step.value.substr(0, colon);
        if (colon != std::string::npos) v.password = step.value.substr(colon + 1);
    }
    if (v.code.empty() || v.password.empty()) return std::nullopt;
    return v;
}

std::string CheckService(StepContext& c, const Step& step) {
    return ServiceOf(c.options, step) ? std::string()
                                      : "service= takes CODE:PASSWORD, or CODE with the password "
                                        "in the [Service] section of --secrets";
}

StepOutcome Service(StepContext& c, const Step& step) {
    const std::optional<ServiceValue> value = ServiceOf(c.options, step);
    if (!value) {
        Fail(c, CheckService(c, step));
        return StepOutcome::Failed;
    }
    return RunProjectDialog(c, [&value](CPrj& dialog) {
        // The settings that hold the codes cannot be read: no code works (the dialog has
        // said so as it opened).
        if (dialog.ServiceCodesOff()) return false;
        dialog.Type(kProjectPath, value->code);
        // An access code only shows or hides the password edit; anything else opens the file
        // dialog, which the command line answers with nothing.
        dialog.Click(kTavLoad);
        if (dialog.Ctl(kPassword).visible) dialog.Type(kPassword, value->password);
        dialog.Click(kOk);
        return dialog.Ended() && dialog.Result() == kIdOk;
    });
}

const StepRegistrar kProjectSaveStep("project-save",
                                     "project-save=FILE  Project button: Tav Save to FILE",
                                     ProjectSave, TakesFile);
const StepRegistrar kProjectLoadStep("project-load",
                                     "project-load=FILE  Project button: Tav Load FILE, OK",
                                     ProjectLoad, TakesFile);
const StepRegistrar kServiceStep(
    "service",
    "service=CODE:PASSWORD  Project button: CODE in the file-name edit and Tav Load, PASSWORD\n"
    "                 in the password edit when it shows, OK.  service=CODE and service take\n"
    "                 the password (and the code) from --secrets",
    Service, CheckService, true);

}  // namespace

}  // namespace tav::cli
