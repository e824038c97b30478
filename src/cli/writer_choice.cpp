#include "cli/writer_choice.h"

#include "app/clocks.h"
#include "app/null_bridge.h"

namespace tav::cli {

WriterChoice ChooseWriter(const CliOptions& options) {
    WriterChoice choice;
    if (options.writer == "sim") {
        // The virtual Writer runs on virtual time.
        choice.clock = std::make_unique<VirtualClock>();
        choice.bridge = std::make_unique<NullBridge>();
    } else {
        choice.clock = std::make_unique<SystemClock>();
        choice.bridge = std::make_unique<NullBridge>();
    }
    if (!options.sim.empty() && options.writer != "sim")
        choice.error = "--sim-... options need --writer sim";
    return choice;
}

std::string SimOptionsHelp() { return {}; }

}  // namespace tav::cli
