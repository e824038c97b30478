// The `list` step: re-lists the Writers, as command 1007 does.
#include "app/control_ids.h"
#include "cli/steps.h"

namespace tav::cli {

namespace {

const StepRegistrar kList("list", "list           re-lists the Writers (command 1007)",
                          [](StepContext& context, const Step&) {
                              context.main.Command(main_ids::kRelist);
                              return StepOutcome::Ok;
                          });

}  // namespace

}  // namespace tav::cli
