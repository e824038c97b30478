// Steps of a production run: the process boxes, Download to Buffer, AUTO and the four process
// buttons.  A run step fails when no piece was run (the window refused) or the production log
// could not record it; a piece that failed lets the session go on and ends it with status 3.
#include <algorithm>
#include <charconv>
#include <optional>

#include "app/control_ids.h"
#include "app/texts.h"
#include "cli/steps.h"

namespace tav::cli {

namespace {

using namespace main_ids;

struct NamedProcess {
    const char* name;
    int buttonId;
    int checkBoxId;
};

constexpr NamedProcess kProcesses[] = {
    {"erase", kErase, kChkErase},
    {"blank", kBlank, kChkBlank},
    {"program", kProgram, kChkProgram},
    {"verify", kVerify, kChkVerify},
};

std::string CheckProcessList(StepContext&, const Step& step) {
    if (!step.hasValue) return "process= takes a list of erase, blank, program, verify";
    if (step.value.empty()) return {};  // every box cleared
    for (const std::string& name : SplitList(step.value)) {
        const bool known = std::any_of(std::begin(kProcesses), std::end(kProcesses),
                                       [&](const NamedProcess& p) { return name == p.name; });
        if (!known) return "process= takes erase, blank, program, verify, not " + name;
    }
    return {};
}

StepOutcome SetProcessBoxes(StepContext& c, const Step& step) {
    const std::string wrong = CheckProcessList(c, step);
    if (!wrong.empty()) {
        Fail(c, wrong);
        return StepOutcome::Failed;
    }
    std::vector<std::string> wanted;
    if (!step.value.empty()) wanted = SplitList(step.value);
    for (const NamedProcess& p : kProcesses) {
        const bool tick = std::find(wanted.begin(), wanted.end(), p.name) != wanted.end();
        if (c.main.Checked(p.checkBoxId) != tick) c.main.Click(p.checkBoxId);
        if (c.main.Checked(p.checkBoxId) != tick) return StepOutcome::Failed;
    }
    return StepOutcome::Ok;
}

StepOutcome Download(StepContext& c, const Step&) {
    const std::size_t before = c.main.MessageLines().size();
    c.main.Click(kDownload);
    // Only a download that went through ends with the step-4 prompt.
    const auto& lines = c.main.MessageLines();
    const bool done =
        c.settings.StepState == 3 && lines.size() > before && lines.back() == texts::kStep4;
    return done ? StepOutcome::Ok : StepOutcome::Failed;
}

// Presses a process-area button once; Failed when no piece was run or its log line, or its
// line of the results file, could not be written.
StepOutcome RunPiece(StepContext& c, int buttonId, bool& pieceFailed) {
    const std::int64_t passed = c.settings.PassCount;
    const std::int64_t failed = c.settings.FailCount;
    c.main.Click(buttonId);
    if (c.settings.PassCount + c.settings.FailCount != passed + failed + 1)
        return StepOutcome::Failed;
    if (c.settings.FailCount > failed) pieceFailed = true;
    // The piece ran, but the production log does not record it: the line stops here.
    if (c.main.LogIncomplete()) return StepOutcome::Failed;
    // Nor does the results file that the line's scripts read.
    if (c.resultsUnwritten) return StepOutcome::Failed;
    return StepOutcome::Ok;
}

// The count of auto=N: a decimal number of 1 or more; nothing when the value is not one.
std::optional<int> AutoCount(const Step& step) {
    if (!step.hasValue) return 1;
    int count = 0;
    const char* first = step.value.data();
    const char* last = first + step.value.size();
    const auto [end, ec] = std::from_chars(first, last, count);
    if (ec != std::errc() || end != last || first == last || count < 1) return std::nullopt;
    return count;
}

std::string CheckAuto(StepContext&, const Step& step) {
    return AutoCount(step) ? std::string() : "auto=N takes a count of 1 or more";
}

StepOutcome Auto(StepContext& c, const Step& step) {
    const std::optional<int> wanted = AutoCount(step);
    if (!wanted) {
        Fail(c, CheckAuto(c, step));
        return StepOutcome::Failed;
    }
    const int count = *wanted;
    bool pieceFailed = false;
    for (int i = 0; i < count; ++i)
        if (RunPiece(c, kAuto, pieceFailed) == StepOutcome::Failed) return StepOutcome::Failed;
    return pieceFailed ? StepOutcome::PieceFailed : StepOutcome::Ok;
}

StepHandler ProcessButton(int buttonId) {
    return [buttonId](StepContext& c, const Step&) {
        bool pieceFailed = false;
        if (RunPiece(c, buttonId, pieceFailed) == StepOutcome::Failed) return StepOutcome::Failed;
        return pieceFailed ? StepOutcome::PieceFailed : StepOutcome::Ok;
    };
}

const StepRegistrar kProcessStep(
    "process", "process=LIST   ticks the boxes in LIST (erase,blank,program,verify)",
    SetProcessBoxes, CheckProcessList);
const StepRegistrar kDownloadStep("download", "download       Download to Buffer", Download,
                                  TakesNoValue);
const StepRegistrar kAutoStep("auto", "auto, auto=N   AUTO, once or N times", Auto, CheckAuto);
const StepRegistrar kEraseStep("erase", "erase          Erase button", ProcessButton(kErase),
                               TakesNoValue);
const StepRegistrar kBlankStep("blank", "blank          Blank check button", ProcessButton(kBlank),
                               TakesNoValue);
const StepRegistrar kProgramStep("program", "program        Program button",
                                 ProcessButton(kProgram), TakesNoValue);
const StepRegistrar kVerifyStep("verify", "verify         Verify button", ProcessButton(kVerify),
                                TakesNoValue);

}  // namespace

}  // namespace tav::cli
