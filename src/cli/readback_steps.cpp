// Steps of the read-back and the engineering buttons: read, convert, swreset, testmode,
// txinfo, readotp, rxinfo and trail.  An engineering step fails while its button is hidden,
// as the window does not let an operator press it, and when its command did not succeed.
#include <algorithm>
#include <filesystem>
#include <string>

#include "app/control_ids.h"
#include "cli/steps.h"
#include "image/report_convert.h"
#include "readback/read_dlg.h"
#include "readback/readback_texts.h"
#include "tools/diagnostic_texts.h"

namespace tav::cli {

namespace {

using namespace main_ids;

// Reports the hidden button and returns true when it is not visible; a step that gets true fails
// without clicking, so a hidden engineering button is not pressed from the command line.
bool Hidden(StepContext& c, int id, const char* caption) {
    if (c.main.Ctl(id).visible) return false;
    c.op.Err() << "tavwriter-cli: the " << caption
               << " button is hidden; a service code shows it\n";
    return true;
}

// Whether one of the lines added since `mark` is `text`.
bool Added(StepContext& c, std::size_t mark, const char* text) {
    // The search starts at mark, so a matching line left by an earlier command does not count;
    // mark is the line count that Press takes just before the click.
    const auto& lines = c.main.MessageLines();
    return std::find(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end(), text) !=
           lines.end();
}

StepOutcome Outcome(bool ok) {
    return ok ? StepOutcome::Ok : StepOutcome::Failed;
}

// The dialog script runs when the Read button opens the read dialog. It notes that the dialog
// showed, answers the Save file dialog with REPORT when one is given, and closes the dialog with
// OK. The step succeeds only if the dialog appeared and, with REPORT, the viewer's saved path
// equals REPORT exactly.
StepOutcome Read(StepContext& c, const Step& step) {
    if (step.hasValue && step.value.empty()) return StepOutcome::Failed;
    bool shown = false;
    std::string saved;
    c.op.SetDialogScript(read_ids::kTemplate, [&](WindowModel& dialog) {
        shown = true;
        if (step.hasValue) {
            c.op.QueueFile(step.value);
            dialog.Click(read_ids::kSave);
            // Cleared right after Save, so a file that was not used cannot answer a later file
            // dialog.
            c.op.ClearFiles();
            saved = static_cast<CReadDlg&>(dialog).SavedReport();
        }
        dialog.Click(kIdOk);
    });
    c.main.Click(kRead);
    // Removed after the click, so a read dialog opened by a later step is not answered by this
    // script, whose references to this call's locals end here.
    c.op.ClearDialogScript(read_ids::kTemplate);
    return Outcome(shown && (!step.hasValue || saved == step.value));
}

// Success needs no message box added during the command, and both files that ConvertedH16Path and
// ConvertedInfoPath derive from REPORT to exist.
StepOutcome Convert(StepContext& c, const Step& step) {
    if (!step.hasValue || step.value.empty()) return StepOutcome::Failed;
    const int boxes = c.op.MessagesShown();
    c.op.QueueFile(step.value);
    // The window's Convert button; the step does not need it shown.
    c.main.Command(kConvert);
    c.op.ClearFiles();
    // With the error_code overloads, a path that cannot be checked counts as missing instead of
    // throwing.
    std::error_code ec;
    return Outcome(c.op.MessagesShown() == boxes &&
                   std::filesystem::exists(ConvertedH16Path(step.value), ec) &&
                   std::filesystem::exists(ConvertedInfoPath(step.value), ec));
}

// Presses an engineering button; `done` judges the run from the lines it added.
template <typename Judge>
StepOutcome Press(StepContext& c, int id, const char* caption, Judge done) {
    // The visibility check comes first, so a refused press clicks nothing. mark is the line count
    // before the click, so the judge sees only the lines the click added.
    if (Hidden(c, id, caption)) return StepOutcome::Failed;
    const std::size_t mark = c.main.MessageLines().size();
    c.main.Click(id);
    return Outcome(done(mark));
}

// Makes a handler that is judged only by the settings' LastCommandOk being nonzero after the
// click; the added lines are ignored.
StepHandler Command(int id, const char* caption) {
    return [id, caption](StepContext& c, const Step&) {
        return Press(c, id, caption, [&](std::size_t) { return c.settings.LastCommandOk != 0; });
    };
}

// TxInfo is judged by its success text among the lines it added, not by LastCommandOk.
StepOutcome TxInfo(StepContext& c, const Step&) {
    return Press(c, kTxInfo, "TxInfo",
                 [&](std::size_t mark) { return Added(c, mark, tools::texts::kInfoWriteOk); });
}

// Read OTP needs LastCommandOk as well as one of two success texts among the added lines.
StepOutcome ReadOtp(StepContext& c, const Step&) {
    return Press(c, kReadOtp, "Read OTP", [&](std::size_t mark) {
        return c.settings.LastCommandOk && (Added(c, mark, readback::texts::kCodeReadOk) ||
                                            Added(c, mark, readback::texts::kFlashShortcutOk));
    });
}

StepOutcome RxInfo(StepContext& c, const Step&) {
    return Press(c, kRxInfo, "RxInfo",
                 [&](std::size_t mark) { return Added(c, mark, readback::texts::kInfoReadOk); });
}

// The visibility check is made before the value is typed into the file-name edit, so nothing is
// typed while Trial is hidden; Press then checks again and judges by LastCommandOk.
StepOutcome Trail(StepContext& c, const Step& step) {
    if (!step.hasValue) return StepOutcome::Failed;
    if (Hidden(c, kTrial, "Trial")) return StepOutcome::Failed;
    c.main.Type(kFileName, step.value);
    return Press(c, kTrial, "Trial", [&](std::size_t) { return c.settings.LastCommandOk != 0; });
}

std::string CheckRead(StepContext&, const Step& step) {
    return step.hasValue && step.value.empty() ? "read=REPORT needs a file name" : std::string();
}

// The value byte of the trail, in hexadecimal: 1 or 2 digits, "0x" before them allowed.
std::string CheckTrail(StepContext&, const Step& step) {
    // A leading 0x or 0X is stripped before the digit check. Example: 0x1F leaves 1F, two hex
    // digits, and is accepted; 0x alone leaves nothing and 100 has three digits, so both are
    // refused, as is a step given no value.
    std::string digits = step.value;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits.erase(0, 2);
    const bool ok = step.hasValue && !digits.empty() && digits.size() <= 2 &&
                    digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    return ok ? std::string() : "trail=HEX takes a byte in hexadecimal (00 to FF)";
}

// read takes no value or a file name; CheckRead refuses only an empty one.
const StepRegistrar kReadStep(
    "read", "read, read=REPORT  Read button; with REPORT the viewer's Save writes it", Read,
    CheckRead);
const StepRegistrar kConvertStep("convert", "convert=REPORT Convert with REPORT chosen", Convert,
                                 TakesFile);
// The engineering steps fail with a message while their button is hidden.
const StepRegistrar kSwResetStep("swreset", "swreset        Sw Reset button (hidden until shown)",
                                 Command(kSwReset, "Sw Reset"), TakesNoValue);
const StepRegistrar kTestModeStep("testmode", "testmode       TestM button (hidden until shown)",
                                  Command(kTestMode, "TestM"), TakesNoValue);
const StepRegistrar kTxInfoStep("txinfo", "txinfo         TxInfo button (hidden until shown)",
                                TxInfo, TakesNoValue);
const StepRegistrar kReadOtpStep("readotp", "readotp        Read OTP button (hidden until shown)",
                                 ReadOtp, TakesNoValue);
const StepRegistrar kRxInfoStep("rxinfo", "rxinfo         RxInfo button (hidden until shown)",
                                RxInfo, TakesNoValue);
const StepRegistrar kTrailStep("trail", "trail=HEX      HEX typed into the file edit, then Trial",
                               Trail, CheckTrail);

}  // namespace

}  // namespace tav::cli
