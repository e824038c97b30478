#pragma once
// The steps of tavwriter-cli.  Each feature registers its steps with a StepRegistrar in its
// own file; a step presses buttons of the window models exactly as an operator would.
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/line_records.h"
#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "cli/cli_operator.h"

namespace tav::cli {

struct CliOptions {
    std::string workdir = ".";
    std::string writer = "usb";
    // --answer: the answers to the questions in the order they come, the last one repeating
    // (true is yes).  Empty: each question gets its default button.
    std::vector<bool> answers;
    // --security FIELD:TEXT,... in order.
    std::vector<std::pair<std::string, std::string>> security;
    bool securityGiven = false;
    // --sim-NAME VALUE options, for the virtual Writer.
    std::map<std::string, std::string> sim;
    // --writer-key: the one Writer this session uses; empty: entry 0 of the device list.
    std::string writerKey;
    // --quiet: no message-list lines on standard output.
    bool quiet = false;
    // --lock-dir: where the Writer locks are; empty: the system's folder (real Writers only).
    std::string lockDir;
    // From the [Service] section of --secrets: what service= takes when its value leaves
    // them out.
    std::string serviceCode;
    std::string servicePassword;
    // --results: the file that gets one JSON line per piece; empty: none.
    std::string results;
};

enum class StepOutcome {
    Ok,           // the step succeeded
    Failed,       // the step did not succeed: the run stops with status 1
    PieceFailed,  // the step ran and at least one piece failed: status 3 at the end
};

struct StepContext {
    CMainDlg& main;
    SessionSettings& settings;
    CliOperator& op;
    const CliOptions& options;
    std::ostream& out;  // standard output, for the steps that list something
    // The line database; null when the settings name none.
    LineRecords* line = nullptr;
    // This station's name in the line's records and statistics.
    std::string station;
    // A piece's line could not be added to the --results file: no further piece is run.
    bool resultsUnwritten = false;
};

// The lines of the chips step: model, packages, code window.
std::vector<std::string> ChipLines();

struct Step {
    std::string name;   // "load" for "load=FILE"
    std::string value;  // the text after '='
    bool hasValue = false;
};

using StepHandler = std::function<StepOutcome(StepContext&, const Step&)>;
// Checks a step's value before the first step runs; the reason it is wrong, empty when it is
// right.  The window exists but has not started: nothing has been sent to a Writer.
using StepCheck = std::function<std::string(StepContext&, const Step&)>;

struct StepInfo {
    StepHandler handler;
    std::string usage;  // one line for --help, e.g. "load=FILE      Load button"
    StepCheck check;
    bool secret = false;  // the value is never printed
};

std::map<std::string, StepInfo>& StepTable();

struct StepRegistrar {
    // A step whose value is checked only when it runs.
    StepRegistrar(const std::string& name, std::string usage, StepHandler handler)
        : StepRegistrar(name, std::move(usage), std::move(handler), StepCheck()) {}
    StepRegistrar(const std::string& name, std::string usage, StepHandler handler, StepCheck check,
                  bool secret = false) {
        StepTable()[name] =
            StepInfo{std::move(handler), std::move(usage), std::move(check), secret};
    }
};

// Checks for steps that take no value, and for steps whose value names a file.
std::string TakesNoValue(StepContext&, const Step& step);
std::string TakesFile(StepContext&, const Step& step);
// The step as the messages name it: a secret step's value is never shown.
std::string StepWord(const std::string& word);

// Whether FIELD is a field of the security dialog that --security and --secrets may fill.
bool IsSecurityField(const std::string& field);

// Tells why a step cannot go on (standard error); returns false.
bool Fail(StepContext& context, const std::string& why);
// Selects the entry with this text in a list of a dialog; false (told) when it has none.
// With ignoreCase, "lq032" selects "LQ032".
bool Choose(StepContext& context, WindowModel& dialog, int id, const std::string& text,
            const char* what, bool ignoreCase = false);
// Whether the two texts differ in the case of their letters at most.
bool SameIgnoringCase(const std::string& a, const std::string& b);

// Splits "NAME=VALUE".
Step ParseStep(const std::string& word);
// Splits a comma-separated list.
std::vector<std::string> SplitList(const std::string& text, char separator = ',');

}  // namespace tav::cli
