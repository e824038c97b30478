#include "cli/writer_choice.h"

#include "app/clocks.h"
#include "app/null_bridge.h"
#include "cli/sim_options.h"
#include "sim/virtual_bridge.h"
#ifdef TAV_HAVE_USB
#include "usb/usb_bridge.h"
#endif

namespace tav::cli {

WriterChoice ChooseWriter(const CliOptions& options) {
    WriterChoice choice;
    if (options.writer == "sim") {
        // The virtual Writer runs on virtual time.
        auto clock = std::make_unique<VirtualClock>();
        auto bridge = std::make_unique<sim::VirtualBridge>(clock.get());
        SimSetup setup;
        choice.error = ParseSimOptions(options.sim, setup);
        for (int i = 0; i < setup.count; ++i) bridge->Plug(setup.writer);
        choice.clock = std::move(clock);
        choice.bridge = std::move(bridge);
    } else {
        choice.clock = std::make_unique<SystemClock>();
#ifdef TAV_HAVE_USB
        std::error_code ec;
        auto usb = usb::MakeUsbBridge(std::filesystem::absolute(options.workdir, ec));
        usb::LibusbBridge* bridge = usb.get();
        choice.attachOperator = [bridge](Operator& op) {
            bridge->SetNoticeListener([&op](const std::string& text) { op.ShowMessage(text); });
        };
        choice.bridge = std::move(usb);
#else
        choice.bridge = std::make_unique<NullBridge>();
#endif
    }
    if (!options.sim.empty() && options.writer != "sim" && choice.error.empty())
        choice.error = "--sim-... options need --writer sim";
    return choice;
}

std::string SimOptionsHelp() { return SimOptionsHelpText(); }

}  // namespace tav::cli
