// load=FILE: the Load button, with FILE as the answer of its file dialog.
#include "app/control_ids.h"
#include "cli/steps.h"

namespace tav::cli {

namespace {

StepOutcome Load(StepContext& context, const Step& step) {
    if (!step.hasValue || step.value.empty()) return StepOutcome::Failed;
    context.op.QueueFile(step.value);
    context.main.Click(main_ids::kLoad);
    // A load of user data alone opens no dialog; its file must not answer a later one.
    context.op.ClearFiles();
    return context.settings.StepState == 2 ? StepOutcome::Ok : StepOutcome::Failed;
}

const StepRegistrar kLoadStep("load", "load=FILE      Load button; the file dialog answers FILE",
                              Load, TakesFile);

}  // namespace

}  // namespace tav::cli
