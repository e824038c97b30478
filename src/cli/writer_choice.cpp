#include "cli/writer_choice.h"

#include "app/clocks.h"
#include "app/null_bridge.h"
#include "cli/sim_options.h"
#include "platform/lock_files.h"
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
        for (int i = 0; i < setup.count; ++i) {
            // Several Writers record side by side: Writer sim-N into DIR/N.
            sim::WriterOptions writer = setup.writer;
            if (setup.count > 1 && !writer.recordDir.empty()) writer.recordDir /= std::to_string(i);
            bridge->Plug(std::move(writer));
        }
        // Virtual Writers live in one process each; locking them is asked for, so that
        // parallel runs that do not ask never wait for each other.
        if (!options.lockDir.empty())
            choice.locks = std::make_unique<platform::LockFiles>(options.lockDir);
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
        choice.locks = std::make_unique<platform::LockFiles>(
            options.lockDir.empty() ? platform::DefaultLockFolder()
                                    : std::filesystem::path(options.lockDir));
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
