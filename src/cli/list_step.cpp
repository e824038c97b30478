// The `list` step: re-lists the Writers, as command 1007 does.  When several Writers are
// attached (the window then shows its device list) it also names each one.
#include "app/control_ids.h"
#include "cli/cli_text.h"
#include "cli/steps.h"
#include "cli/writer_list.h"

namespace tav::cli {

std::string WriterLines(const CMainDlg& main) {
    const auto& products = main.Ctl(main_ids::kDeviceList).entries;
    const auto& writers = main.ListedWriters();
    std::string lines;
    for (std::size_t i = 0; i < writers.size() && i < products.size(); ++i) {
        const DeviceKey& key = writers[i].key;
        std::string line = std::to_string(i) + " " + key.place + " " + products[i];
        if (!key.serial.empty()) line += " (serial " + key.serial + ")";
        lines += "writer: " + EscapeLine(line) + "\n";
    }
    return lines;
}

// Builds the reason a --writer-key choice failed. named gathers the places of the Writers that
// key.Names matches, so an empty named means no match and a non-empty one means the key is shared.
// The attached places are appended so the user can pick one.
std::string MissingWriterText(const CMainDlg& main, const std::string& key) {
    std::string attached, named;
    for (const auto& writer : main.ListedWriters()) {
        attached += (attached.empty() ? "" : ", ") + writer.key.place;
        if (writer.key.Names(key)) named += (named.empty() ? "" : ", ") + writer.key.place;
    }
    std::string text = named.empty() ? "no Writer with the key " + key + " is attached"
                                     : "the key " + key + " names several Writers (" + named +
                                           "); choose one by its bus place";
    text += attached.empty() ? "; no Writer is attached" : "; attached: " + attached;
    return EscapeLine(text);
}

namespace {

const StepRegistrar kList(
    "list",
    "list           re-lists the Writers (command 1007); with several "
    "attached, names each one",
    [](StepContext& context, const Step&) {
        // The Writers are re-listed first, so the count checked next is the fresh one; with one
        // Writer or none, nothing more is written.
        context.main.Command(main_ids::kRelist);
        // The names go to the operator's error stream, which leaves standard output to the
        // message-list lines.
        if (context.main.ListedWriters().size() > 1) context.op.Err() << WriterLines(context.main);
        return StepOutcome::Ok;
    },
    TakesNoValue);

}  // namespace

}  // namespace tav::cli
