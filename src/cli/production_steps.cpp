// Steps of a production run: the process boxes, Download to Buffer, AUTO and the four process
// buttons.  A run step fails when no piece was run (the window refused) or the production log
// could not record it; a piece that failed lets the session go on and ends it with status 3.
#include <algorithm>
#include <charconv>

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

StepOutcome SetProcessBoxes(StepContext& c, const Step& step) {
    std::vector<std::string> wanted;
    if (!step.value.empty()) wanted = SplitList(step.value);
    for (const std::string& name : wanted) {
        const bool known = std::any_of(std::begin(kProcesses), std::end(kProcesses),
                                       [&](const NamedProcess& p) { return name == p.name; });
        if (!known) {
            c.op.Err() << "tavwriter-cli: process= takes erase, blank, program, verify\n";
            return StepOutcome::Failed;
        }
    }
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

// Presses a process-area button once; Failed when no piece was run or its log line could not
// be written.
StepOutcome RunPiece(StepContext& c, int buttonId, bool& pieceFailed) {
    const std::int64_t passed = c.settings.PassCount;
    const std::int64_t failed = c.settings.FailCount;
    c.main.Click(buttonId);
    if (c.settings.PassCount + c.settings.FailCount != passed + failed + 1)
        return StepOutcome::Failed;
    if (c.settings.FailCount > failed) pieceFailed = true;
    // The piece ran, but the production log does not record it: the line stops here.
    if (c.main.LogIncomplete()) return StepOutcome::Failed;
    return StepOutcome::Ok;
}

StepOutcome Auto(StepContext& c, const Step& step) {
    int count = 1;
    if (step.hasValue) {
        const char* first = step.value.data();
        const char* last = first + step.value.size();
        const auto [end, ec] = std::from_chars(first, last, count);
        if (ec != std::errc() || end != last || count < 1) {
            c.op.Err() << "tavwriter-cli: auto=N takes a count of 1 or more\n";
            return StepOutcome::Failed;
        }
    }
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
    SetProcessBoxes);
const StepRegistrar kDownloadStep("download", "download       Download to Buffer", Download);
const StepRegistrar kAutoStep("auto", "auto, auto=N   AUTO, once or N times", Auto);
const StepRegistrar kEraseStep("erase", "erase          Erase button", ProcessButton(kErase));
const StepRegistrar kBlankStep("blank", "blank          Blank check button", ProcessButton(kBlank));
const StepRegistrar kProgramStep("program", "program        Program button",
                                 ProcessButton(kProgram));
const StepRegistrar kVerifyStep("verify", "verify         Verify button", ProcessButton(kVerify));

}  // namespace

}  // namespace tav::cli
